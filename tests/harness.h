// Test harness: the program on the virtual PC with a scripted keyboard and
// mouse, a virtual clock, and recorders on the FM chip and the MIDI line.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "pc/memory_file_store.h"
#include "pc/pc.h"
#include "shell/program.h"

namespace test {

// A person at the keyboard, on a virtual clock. Untimed steps happen one at
// a time whenever the program waits for input and finds none; timed steps
// happen when the clock reaches their time. With nothing left to do, a wait
// for input ends the run (pc::HostStop).
class ScriptHost : public pc::Host {
 public:
  using Step = std::function<void(pc::Pc&)>;

  double now_ms() override { return now_ms_; }
  void wait_until(pc::Pc& pc, double deadline_ms) override;
  void idle(pc::Pc& pc) override;
  // A key waits: the program is looking, but is it taking? A run of polls
  // with neither time passing nor a key taken is a loop that spins; it
  // fails the test and ends the run.
  void poll(pc::Pc& pc) override;

  // What the host has to tell, handed over once.
  std::string take_notice() override { return std::exchange(notice, {}); }
  std::string notice;

  void then(Step step) { steps_.push_back(std::move(step)); }
  void at(double time_ms, Step step);
  bool script_done() const { return steps_.empty() && timed_.empty(); }

  // Runs as each wait for time (a delay) begins, before the clock moves:
  // where a test sees that a played row is over.
  std::function<void(pc::Pc&)> on_wait;

  // Virtual time one poll of an idle program costs.
  double idle_ms = 1.0;
  // How late a wait for time ends, as a busy machine wakes a program late.
  double wake_late_ms = 0;
  int idle_calls = 0;
  static constexpr int kSpinLimit = 1000;

 private:
  void run_timed_until(pc::Pc& pc, double time_ms);
  struct Timed {
    double time_ms;
    Step step;
  };
  double now_ms_ = 0;
  double spin_time_ms_ = -1;
  uint64_t spin_codes_read_ = 0;
  int spin_polls_ = 0;
  std::deque<Step> steps_;
  std::vector<Timed> timed_;  // kept sorted by time
};

struct FmWrite {
  double time_ms;
  uint8_t reg;
  uint8_t value;
  bool operator==(const FmWrite& o) const { return reg == o.reg && value == o.value; }
};

class RecordingFmSink : public pc::FmSink {
 public:
  void fm_write(double time_ms, uint8_t reg, uint8_t value) override { writes.push_back({time_ms, reg, value}); }
  std::vector<FmWrite> writes;
};

class RecordingMidiSink : public pc::MidiSink {
 public:
  void midi_byte(double time_ms, uint8_t byte) override {
    bytes.push_back(byte);
    times_ms.push_back(time_ms);
  }
  std::vector<uint8_t> bytes;
  std::vector<double> times_ms;
};

// A drive C with editor.dat naming C and the sound and song folders, and
// a Program on a PC over it. The drive is held in memory; the host's tests
// put it in a real folder (tests/host/host_drive_test.h).
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : ProgramTest(nullptr, "/drive") {}
  // A drive at folder `root` of `store`.
  ProgramTest(pc::FileStore& store, const std::string& root) : ProgramTest(&store, root) {}

  // Builds the program anew (after files were put on the drive, say).
  void make_program(ProgramOptions options = {});

  // Script steps: keys as a person types them.
  void type(const std::string& text);  // plain characters
  void key(uint8_t ch);                // one plain key code
  void press(uint8_t scan_code);       // an extended key: 0, then its scan code
  void step(ScriptHost::Step s) { host.then(std::move(s)); }

  // Runs fn until it returns or the script runs out; true if it returned.
  bool run(const std::function<void()>& fn);
  // Runs the whole program; the exit code, or -1 if the script ran out.
  int run_program();

  // Screen as a person sees it: raw code page 437 text of a row (1..25),
  // a cell's character and attribute.
  std::string row(int r) const { return pc.screen.row_text(r); }
  std::string text(int column, int r, int length) const { return row(r).substr(column - 1, length); }
  uint8_t ch(int column, int r) const { return pc.screen.cell(column, r).ch; }
  uint8_t attr(int column, int r) const { return pc.screen.cell(column, r).attr; }

  // Files on the drive, by path relative to its root ("editor/songdata").
  std::string store_path(const std::string& relative) const { return pc::join_path(drive_root, relative); }
  void write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const;  // with its folders
  std::vector<uint8_t> read_file(const std::string& relative) const;                      // empty when missing
  bool file_exists(const std::string& relative) const { return files.stat(store_path(relative)).exists; }
  void make_folder(const std::string& relative) const;                       // with its parents
  void remove_files(const std::string& relative) const;                      // a file, or a folder with all it holds
  std::vector<std::string> folder_names(const std::string& relative) const;  // in listing order

  pc::MemoryFileStore memory;  // the drive, unless the test gave a store
  pc::FileStore& files;
  std::string drive_root;
  ScriptHost host;
  pc::Pc pc{host, files};
  RecordingFmSink fm;
  RecordingMidiSink midi;
  std::unique_ptr<Program> prog;

 private:
  ProgramTest(pc::FileStore* store, const std::string& root);
};

// The limit of a wait for something of the real world (a server that
// starts, a message that arrives) that should come: generous, since the
// suite runs two tests at a time on a small, loaded machine. A wait that
// succeeds costs only the time it takes.
inline constexpr std::chrono::seconds kGenerousWait{30};

// Polls done every few milliseconds until it holds or the limit passes;
// whether it held.
template <typename Done>
bool eventually(Done done, std::chrono::milliseconds limit = kGenerousWait) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace test
