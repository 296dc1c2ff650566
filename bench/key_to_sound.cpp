// Key-to-sound time of the live audio: from an FM key-on written at the
// PC's "now" to the first sounding frame (from -60 dBFS) leaving the audio callback, on a
// real-time device (run it through bench/key_to_sound.sh, which starts a
// PulseAudio null sink of its own). Measured twice: with sound already
// running (the engine busy, the device never held) and as the first note
// after more than half a second of silence (the device held). Prints the
// median and the worst of each.
// Usage: bench_key_to_sound [BUFFER_FRAMES [NOTES [linear|minimum]]]
// (the resampler's phase: the editor's is linear)
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_sdl.h"
#include "host/audio/mixer.h"

namespace {

using Clock = std::chrono::steady_clock;

// A frame sounds from -60 dBFS: below that are the resampler's tails and
// the chip's last bit of a released note, which no one hears.
constexpr float kSounding = 0.001f;

struct Probe {
  Clock::time_point origin = Clock::now();
  std::atomic<bool> armed{false};
  std::atomic<double> sounded_ms{-1};  // when its buffer left the callback
  std::atomic<double> frame_ms{-1};    // that, plus the frame's place in its buffer
  double now_ms() const { return std::chrono::duration<double, std::milli>(Clock::now() - origin).count(); }
};

// A short note on channel 1: a plain sine pair with the fastest release.
void note(host::SoundEngine& engine, double at_ms, bool on) {
  static const uint8_t kVoice[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF0},
                                      {0x63, 0xF0}, {0x80, 0x0F}, {0x83, 0x0F}, {0xA0, 0x98}};
  if (on)
    for (const auto& w : kVoice) engine.fm_write(at_ms, w[0], w[1]);
  engine.fm_write(at_ms, 0xB0, on ? 0x31 : 0x11);
}

// Keeps the engine busy without a sound: a silent channel's frequency moves.
void keep_running(host::SoundEngine& engine, double at_ms, int step) {
  engine.fm_write(at_ms, 0xA8, static_cast<uint8_t>(step & 1 ? 0x40 : 0x41));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Measured {
  double callback_ms;
  double frame_ms;
};

Measured measure_once(host::SoundEngine& engine, Probe& probe) {
  probe.sounded_ms = -1;
  probe.armed = true;
  const double key_ms = probe.now_ms();
  note(engine, key_ms, true);
  while (probe.sounded_ms.load() < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  probe.armed = false;
  const Measured taken{probe.sounded_ms.load() - key_ms, probe.frame_ms.load() - key_ms};
  note(engine, probe.now_ms(), false);
  return taken;
}

void report(const char* what, const std::vector<Measured>& all) {
  std::vector<double> callback, frame;
  for (const Measured& m : all) {
    callback.push_back(m.callback_ms);
    frame.push_back(m.frame_ms);
  }
  std::printf(
      "  %-27s to the callback: median %6.2f worst %6.2f ms; to its frame: median %6.2f worst %6.2f best %6.2f ms\n",
      what, median(callback), *std::max_element(callback.begin(), callback.end()), median(frame),
      *std::max_element(frame.begin(), frame.end()), *std::min_element(frame.begin(), frame.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 256;
  const int notes = argc > 2 ? std::atoi(argv[2]) : 30;
  const bool minimum = argc > 3 && std::string(argv[3]) == "minimum";
  const auto phase = minimum ? host::Resampler::Phase::minimum : host::Resampler::Phase::linear;
  host::SoundEngineConfig config;
  config.fm_phase = phase;
  host::SoundEngine engine(config);
  Probe probe;
  std::string description, error;
  auto audio = host::SdlAudio::open(engine, 0, frames, description, error);
  if (!audio) {
    std::fprintf(stderr, "no audio device: %s\n", error.c_str());
    return 1;
  }
  audio->observe_output([&](const float* stereo, int n) {
    if (!probe.armed || probe.sounded_ms.load() >= 0) return;
    for (int i = 0; i < 2 * n; ++i)
      if (std::fabs(stereo[i]) >= kSounding) {
        probe.frame_ms = probe.now_ms() + (i / 2) * 1000.0 / 48000;
        probe.sounded_ms = probe.now_ms();
        return;
      }
  });
  std::printf("%s, %s phase, designed latency %.1f ms, %d notes each\n", description.c_str(),
              minimum ? "minimum" : "linear", audio->latency_ms(), notes);
  std::vector<Measured> running, held;
  for (int i = 0; i < notes; ++i) {
    // Held: wait until the device rests, then a little more.
    while (!audio->held()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + (i * 37) % 100));
    held.push_back(measure_once(engine, probe));
    // Running: the engine busy for a while, the note at a random moment.
    for (int step = 0; step < 20 + (i * 7) % 11; ++step) {
      keep_running(engine, probe.now_ms(), step);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    running.push_back(measure_once(engine, probe));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  report("while sound runs", running);
  report("first after silence (held)", held);
  return 0;
}
