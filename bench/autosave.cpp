// What an autosave costs the editor between two passes: the look at the
// song (encoding it and comparing with the last written and rescued
// images), and the write of a changed song to the rescue file on the
// host's disk (temporary file flushed, nine older versions moved on, the
// file replaced). A pause under a frame (about 16 ms) is not visible.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/files/posix_file_store.h"
#include "pc/pc.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

class NoHost : public pc::Host {
 public:
  double now_ms() override { return 0; }
  void wait_until(pc::Pc&, double) override {}
  void idle(pc::Pc&) override { throw pc::HostStop{}; }
};

// A program over a fresh drive in a temporary folder, its song 125 pages
// long (the longest file the autosave writes).
struct Fixture {
  fs::path root = fs::temp_directory_path() / ("sambre-bench-autosave-" + std::to_string(::getpid()));
  NoHost host;
  host::PosixFileStore files;
  pc::Pc pc{host, files};
  Program prog{pc};

  Fixture() {
    fs::create_directories(root / "editor" / "songdata");
    pc.drives.map('C', root.string());
    prog.DAR = "C";
    for (int r = 0; r <= 2000; ++r)
      for (int i = 1; i <= 20; ++i) prog.N[r][i] = 254;
    prog.LOPPU = 125;
    prog.mark_song_clean();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_LookAtTheSong(benchmark::State& state) {
  Fixture f;
  f.prog.N[100][1] = 60;
  for (auto _ : state) benchmark::DoNotOptimize(f.prog.song_needs_rescue());
}
BENCHMARK(BM_LookAtTheSong)->Unit(benchmark::kMillisecond);

void BM_AutosaveWrite(benchmark::State& state) {
  Fixture f;
  std::string message;
  uint8_t note = 24;
  for (auto _ : state) {
    f.prog.N[0][1] = note++;  // a change, so each write is a new version
    if (note > 120) note = 24;
    if (!f.prog.write_rescue(message)) state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_AutosaveWrite)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
