#include "tests/harness.h"

#include <algorithm>

namespace test {

void ScriptHost::at(double time_ms, Step step) {
  Timed t{time_ms, std::move(step)};
  auto pos = std::upper_bound(timed_.begin(), timed_.end(), t.time_ms,
                              [](double time, const Timed& x) { return time < x.time_ms; });
  timed_.insert(pos, std::move(t));
}

void ScriptHost::run_timed_until(pc::Pc& pc, double time_ms) {
  while (!timed_.empty() && timed_.front().time_ms <= time_ms) {
    Timed t = std::move(timed_.front());
    timed_.erase(timed_.begin());
    if (t.time_ms > now_ms_) now_ms_ = t.time_ms;
    t.step(pc);
    // A note played along ends a wait, as on the real host.
    if (pc.note_input.played_waiting()) return;
  }
}

void ScriptHost::wait_until(pc::Pc& pc, double deadline_ms) {
  if (on_wait) on_wait(pc);
  run_timed_until(pc, deadline_ms);
  if (pc.note_input.played_waiting()) return;
  if (deadline_ms > now_ms_) now_ms_ = deadline_ms + wake_late_ms;
}

void ScriptHost::idle(pc::Pc& pc) {
  ++idle_calls;
  now_ms_ += idle_ms;
  run_timed_until(pc, now_ms_);
  if (!steps_.empty()) {
    Step s = std::move(steps_.front());
    steps_.pop_front();
    s(pc);
    return;
  }
  if (!timed_.empty()) {
    run_timed_until(pc, timed_.front().time_ms);
    return;
  }
  throw pc::HostStop{0};
}

void ScriptHost::poll(pc::Pc& pc) {
  const double now = pc.now_ms();
  const uint64_t codes_read = pc.keyboard.codes_read();
  if (now != spin_time_ms_ || codes_read != spin_codes_read_) {
    spin_time_ms_ = now;
    spin_codes_read_ = codes_read;
    spin_polls_ = 0;
    return;
  }
  if (++spin_polls_ < kSpinLimit) return;
  ADD_FAILURE() << "the program spins: " << kSpinLimit << " polls with a key waiting, no key taken, no time passed";
  throw pc::HostStop{0};
}

ProgramTest::ProgramTest(pc::FileStore* store, const std::string& root)
    : files(store ? *store : memory), drive_root(root) {
  make_folder("editor/sound");
  make_folder("editor/songdata");
  write_file("editor/editor.dat", {'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  pc.drives.map('C', drive_root);
  pc.drives.set_current('C');
  pc.fm_port.add_sink(&fm);
  pc.dsp.add_sink(&midi);
  make_program();
}

void ProgramTest::make_program(ProgramOptions options) { prog = std::make_unique<Program>(pc, std::move(options)); }

void ProgramTest::type(const std::string& text) {
  for (char c : text) key(static_cast<uint8_t>(c));
}

void ProgramTest::key(uint8_t ch) {
  host.then([ch](pc::Pc& p) { p.keyboard.push_char(ch); });
}

void ProgramTest::press(uint8_t scan_code) {
  host.then([scan_code](pc::Pc& p) { p.keyboard.push_extended(scan_code); });
}

bool ProgramTest::run(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const pc::HostStop&) {
    return false;
  }
}

int ProgramTest::run_program() {
  int code = -1;
  run([&] { code = prog->run(); });
  return code;
}

void ProgramTest::make_folder(const std::string& relative) const {
  std::string path = drive_root;
  files.make_folder(path);
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t cut = std::min(relative.find('/', start), relative.size());
    if (cut > start) {
      path = pc::join_path(path, relative.substr(start, cut - start));
      files.make_folder(path);
    }
    start = cut + 1;
  }
}

void ProgramTest::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  const size_t cut = relative.find_last_of('/');
  if (cut != std::string::npos) make_folder(relative.substr(0, cut));
  const pc::WriteResult written = files.write(store_path(relative), bytes);
  EXPECT_TRUE(written.ok()) << written.error;
}

std::vector<uint8_t> ProgramTest::read_file(const std::string& relative) const {
  std::vector<uint8_t> bytes;
  files.read(store_path(relative), bytes, size_t{1} << 24);
  return bytes;
}

void ProgramTest::remove_files(const std::string& relative) const {
  const std::string path = store_path(relative);
  if (files.stat(path).directory) {
    for (const pc::StoreEntry& entry : files.list(path)) remove_files(relative + "/" + entry.name);
  }
  files.remove(path);
}

std::vector<std::string> ProgramTest::folder_names(const std::string& relative) const {
  std::vector<std::string> names;
  for (const pc::StoreEntry& entry : files.list(store_path(relative)))
    if (entry.name != pc::FolderOrder::kFileName) names.push_back(entry.name);
  return names;
}

}  // namespace test
