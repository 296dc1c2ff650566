// MIDI timing at a JACK input: 40 note-ons a row delay of 229 ms apart, sent
// by a PC on the real clock after a delay of a row each and stamped with
// the PC's time (as the player does), through RtMidi's JACK output (each message at the start of
// the next period) and through our own JACK output (each at its frame), on
// a JACK server of our own on its dummy backend at periods of 256 and 1024
// frames. Prints the mean and worst difference of the spacing at the input
// from the spacing of the stamps (what the output adds; target: at most
// 1 ms) and from the row delay (that, plus what is left of how late the
// sender woke).
// Run: bench_jack_midi.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/midi/jack_midi_out.h"
#include "host/midi/midi_ports.h"
#include "pc/pc.h"
#include "tests/host/jack_capture.h"

namespace {

constexpr int kRateHz = 48000;
constexpr double kRowMs = 229;
constexpr int kRows = 40;

pid_t start_jackd(const std::string& server, int period) {
  std::fflush(stdout);  // the child would write what is buffered again
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    const std::string frames = std::to_string(period), rate = std::to_string(kRateHz);
    ::execl("/usr/bin/jackd", "jackd", "-n", server.c_str(), "-d", "dummy", "-r", rate.c_str(), "-p", frames.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !host::jack_server_running("bench"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return pid;
}

struct Spacing {
  std::vector<double> stamped_ms;   // between the stamps of successive note-ons
  std::vector<double> received_ms;  // between their arrivals at the input
  bool clock_jumped = false;        // the server's frame counter leapt
};

// The real clock, waited on as the editor's host waits: asleep, and the
// last 0.3 ms spun.
class RealClock : public pc::Host {
 public:
  explicit RealClock(std::chrono::steady_clock::time_point origin) : origin_(origin) {}
  double now_ms() override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin_).count();
  }
  void wait_until(pc::Pc&, double deadline_ms) override {
    std::this_thread::sleep_until(origin_ + std::chrono::microseconds(std::llround((deadline_ms - 0.3) * 1000)));
    while (now_ms() < deadline_ms) {
    }
  }
  void idle(pc::Pc&) override {}

 private:
  std::chrono::steady_clock::time_point origin_;
};

// Plays the rows into sink, stamping each message with the PC's time when
// it is sent.
Spacing play_rows(pc::MidiSink& sink, test::JackCapture& in, std::chrono::steady_clock::time_point origin) {
  RealClock clock(origin);
  pc::Pc pc(clock);
  pc.delay_ms(200);
  Spacing spacing;
  double last_ms = 0;
  for (int row = 0; row < kRows; ++row) {
    if (row > 0) pc.delay_ms(static_cast<unsigned>(kRowMs));
    const double t = pc.now_ms();
    for (uint8_t b : {uint8_t(0x99), uint8_t(36), uint8_t(0x40)}) sink.midi_byte(t, b);
    if (row > 0) spacing.stamped_ms.push_back(t - last_ms);
    last_ms = t;
  }
  for (int i = 0; i < 100 && in.count() < size_t(kRows); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto got = in.messages();
  for (size_t i = 1; i < got.size(); ++i) {
    spacing.received_ms.push_back(static_cast<int32_t>(got[i].frame - got[i - 1].frame) * 1000.0 / kRateHz);
    // Rows a few periods apart at most: what lies further off is not a
    // frame of the same clock.
    if (std::fabs(spacing.received_ms.back() - kRowMs) > kRowMs) spacing.clock_jumped = true;
  }
  return spacing;
}

void report(const char* path, int period, const Spacing& spacing) {
  // A starved dummy server has been seen to lose its frame counter (it
  // leapt by a billion frames and back) and messages with it.
  if (spacing.clock_jumped) {
    std::printf("period %4d, %-22s the server's frame clock leapt during the run: no figure, run again\n", period,
                path);
    return;
  }
  if (spacing.received_ms.size() != spacing.stamped_ms.size()) {
    std::printf("period %4d, %-22s only %zu note-ons arrived\n", period, path, spacing.received_ms.size() + 1);
    return;
  }
  double path_sum = 0, path_worst = 0, row_sum = 0, row_worst = 0;
  for (size_t i = 0; i < spacing.received_ms.size(); ++i) {
    const double off_stamps = std::fabs(spacing.received_ms[i] - spacing.stamped_ms[i]);
    const double off_rows = std::fabs(spacing.received_ms[i] - kRowMs);
    path_sum += off_stamps, path_worst = std::max(path_worst, off_stamps);
    row_sum += off_rows, row_worst = std::max(row_worst, off_rows);
  }
  const double n = static_cast<double>(spacing.received_ms.size());
  std::printf(
      "period %4d, %-22s off the stamps' spacing %.3f ms mean, %.3f ms worst; "
      "off the row delay %.3f ms mean, %.3f ms worst\n",
      period, path, path_sum / n, path_worst, row_sum / n, row_worst);
  std::fflush(stdout);
}

}  // namespace

int main() {
  if (::access("/usr/bin/jackd", X_OK) != 0) {
    std::puts("jackd is not installed");
    return 1;
  }
  for (int period : {256, 1024}) {
    const std::string server = "bench-midi-" + std::to_string(::getpid()) + "-" + std::to_string(period);
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const pid_t jackd = start_jackd(server, period);
    for (int own = 0; own < 2; ++own) {
      const auto origin = std::chrono::steady_clock::now();
      std::string description, error;
      std::unique_ptr<pc::MidiSink> sink;
      if (own)
        sink = host::JackMidiOut::open("bench-out", "midi_out", "", 0.0, description, error);
      else
        sink = host::MidiPortSink::open(host::MidiPortSink::Api::jack, "bench-out", "midi_out", "", description, error);
      test::JackCapture in("bench-in");
      if (!sink || !in.connect_from("bench-out:midi_out")) {
        std::printf("period %d: no JACK path (%s)\n", period, error.c_str());
        continue;
      }
      report(own ? "our JACK output:" : "RtMidi's JACK output:", period, play_rows(*sink, in, origin));
    }
    ::kill(jackd, SIGTERM);
    ::waitpid(jackd, nullptr, 0);
  }
  return 0;
}
