// Render time against the work it cannot avoid: for DEMO1 and for a busy
// song (9 FM tracks and 7 MIDI tracks on every page), for each FM core, the
// time of the raw FM core on the song's register writes, of the synthesizer
// alone on its MIDI bytes, and of the whole render to a WAV file, and the
// render's time as a multiple of the slower of the two (each the fastest of 7 runs).
// Run: bench_render_speed. With "alone SONG SECONDS [FRAMES]": the processor
// share the FM core and the synthesizer take together on the song's first
// SECONDS, for bench/playing_cpu.sh; with FRAMES, also paced as a live
// device of that buffer size runs them.
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/song_image.h"
#include "host/audio/midi_synth.h"
#include "host/audio/opl_chip.h"
#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/options.h"
#include "host/render/song_events.h"
#include "pc/pc.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

class NoHost : public pc::Host {
 public:
  double now_ms() override { return now_; }
  void wait_until(pc::Pc&, double deadline_ms) override { now_ = deadline_ms; }
  void idle(pc::Pc&) override { throw pc::HostStop{}; }

 private:
  double now_ = 0;
};

// Four pages played twice: FM tracks 1..9 on their channels with the bank's
// first nine sounds, MIDI tracks 10..16 on channels 1..7, a table change
// at the top of every page.
std::vector<uint8_t> demo_like_song() {
  NoHost host;
  pc::Pc pc(host);
  Program song(pc);
  song.NOLLAUS();
  for (int t = 10; t <= 16; ++t) song.KAMA[t] = static_cast<uint8_t>(t - 9);
  for (int ch = 1; ch <= 9; ++ch) song.MUTOS[1][ch][1] = static_cast<uint8_t>(ch - 1);
  song.MUTOS[1][10][1] = 100;
  const int8_t arrangement[] = {1, 2, 3, 4, 1, 2, 3, 4, 0};
  for (int k = 0; k < 9; ++k) song.PALET[k + 1] = arrangement[k];
  for (int page = 1; page <= 4; ++page) {
    for (int line = 0; line < 16; ++line) {
      const int r = (page - 1) * 16 + line;
      if (line == 0) {
        song.N[r][17] = 1;
        song.N[r][18] = 1;
      }
      for (int t = 1; t <= 16; ++t) {
        const bool fm = t <= 9;
        const int beat = fm ? (line + t) % 4 : (line + t) % 2;
        const int note = 36 + ((page * 5 + line * 3 + t * 7) % 36);
        song.N[r][t] = beat == 0 ? static_cast<uint8_t>(note) : (beat == 3 ? 254 : 255);
      }
    }
  }
  song.LOPPU = 4;
  return song_image::encode(song, song);
}

double seconds_of(const fs::path& wav) {
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  if (!f) return 0;
  sf_close(f);
  return static_cast<double>(info.frames) / info.samplerate;
}

// The song's events as the render hands them on.
struct SongEventList : pc::FmSink, pc::MidiSink {
  struct Fm {
    double time_ms;
    uint8_t reg, value;
  };
  struct Midi {
    double time_ms;
    uint8_t byte;
  };
  std::vector<Fm> fm;
  std::vector<Midi> midi;
  void fm_write(double t, uint8_t reg, uint8_t value) override { fm.push_back({t, reg, value}); }
  void midi_byte(double t, uint8_t byte) override { midi.push_back({t, byte}); }
};

host::Options render_options(const std::string& song, const fs::path& out, const std::string& core) {
  std::vector<std::string> args = {"sambrelovintrax", "--render=" + song, "--out=" + out.string(),
                                   "--root=" + host::bundled_drive().string(), "--opl-core=" + core};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(static_cast<int>(argv.size()), argv.data());
}

// The progress bar would fill the bench's output.
int quietly(const std::function<int()>& fn) {
  std::fflush(stderr);
  const int saved_fd = ::dup(2);
  std::FILE* null = std::fopen("/dev/null", "w");
  if (null) ::dup2(::fileno(null), 2);
  const int result = fn();
  std::fflush(stderr);
  ::dup2(saved_fd, 2);
  ::close(saved_fd);
  if (null) std::fclose(null);
  return result;
}

// The fastest of seven runs of each: the one least disturbed by other work
// on the machine. The runs take turns, so that a stretch in which the
// machine is slower falls on all of them alike.
std::vector<double> best_seconds(const std::vector<std::function<void()>>& fns) {
  std::vector<double> best(fns.size(), 1e9);
  for (int i = 0; i < 7; ++i) {
    for (size_t f = 0; f < fns.size(); ++f) {
      const auto start = std::chrono::steady_clock::now();
      fns[f]();
      best[f] = std::min(best[f], std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  return best;
}

// The emulator core on the writes, each on its sample, for audio_s seconds.
void raw_fm(const SongEventList& events, host::OplCore core, double audio_s) {
  host::OplChip chip(core);
  std::vector<int16_t> block(4096);
  int64_t at = 0;
  auto run_to = [&](int64_t end) {
    while (at < end) {
      const int n = static_cast<int>(std::min<int64_t>(4096, end - at));
      chip.render(block.data(), n);
      at += n;
    }
  };
  for (const auto& w : events.fm) {
    run_to(std::llround(w.time_ms * host::OplChip::kRateHz / 1000.0));
    chip.write(w.reg, w.value);
  }
  run_to(std::llround(audio_s * host::OplChip::kRateHz));
}

// The synthesizer on the MIDI bytes, each at its frame, for audio_s seconds.
void synth_alone(const SongEventList& events, double audio_s) {
  constexpr int kRate = 48000;
  host::MidiSynth synth(kRate, "");
  std::vector<float> block(4096 * 2);
  int64_t at = 0;
  auto run_to = [&](int64_t end) {
    while (at < end) {
      const int n = static_cast<int>(std::min<int64_t>(4096, end - at));
      std::fill(block.begin(), block.end(), 0.0f);
      synth.render_add(block.data(), n);
      at += n;
    }
  };
  for (const auto& m : events.midi) {
    run_to(std::llround(m.time_ms * kRate / 1000.0));
    synth.byte(m.byte);
  }
  run_to(std::llround(audio_s * kRate));
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The FM core and the synthesizer as the live device runs them: a block of
// block_frames output frames at a time, each block when its time comes on
// the wall clock, sleeping between. The processor time, in seconds.
double paced_alone(const SongEventList& events, double audio_s, int block_frames) {
  constexpr int kRate = 48000;
  host::OplChip chip(host::OplCore::nuked);
  host::MidiSynth synth(kRate, "");
  std::vector<int16_t> chip_block;
  std::vector<float> synth_block;
  size_t next_fm = 0, next_midi = 0;
  int64_t chip_at = 0, synth_at = 0;
  auto chip_to = [&](int64_t end) {
    if (end <= chip_at) return;
    chip_block.resize(static_cast<size_t>(end - chip_at));
    chip.render(chip_block.data(), static_cast<int>(end - chip_at));
    chip_at = end;
  };
  auto synth_to = [&](int64_t end) {
    if (end <= synth_at) return;
    synth_block.assign(static_cast<size_t>(end - synth_at) * 2, 0.0f);
    synth.render_add(synth_block.data(), static_cast<int>(end - synth_at));
    synth_at = end;
  };
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = thread_cpu_seconds();
  const int64_t blocks = std::llround(audio_s * kRate / block_frames);
  for (int64_t b = 1; b <= blocks; ++b) {
    const double until_ms = 1000.0 * b * block_frames / kRate;
    for (; next_fm < events.fm.size() && events.fm[next_fm].time_ms < until_ms; ++next_fm) {
      chip_to(std::llround(events.fm[next_fm].time_ms * host::OplChip::kRateHz / 1000.0));
      chip.write(events.fm[next_fm].reg, events.fm[next_fm].value);
    }
    chip_to(std::llround(until_ms * host::OplChip::kRateHz / 1000.0));
    for (; next_midi < events.midi.size() && events.midi[next_midi].time_ms < until_ms; ++next_midi) {
      synth_to(std::llround(events.midi[next_midi].time_ms * kRate / 1000.0));
      synth.byte(events.midi[next_midi].byte);
    }
    synth_to(b * block_frames);
    std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(until_ms));
  }
  return thread_cpu_seconds() - cpu_start;
}

// The FM core (nuked) and the synthesizer on the events of the song's first
// seconds, as a share of one core; with pace_frames, also paced as above.
int alone(const std::string& song, double seconds, int pace_frames, const fs::path& dir) {
  SongEventList events;
  const host::Options options = render_options(song, dir / "out.wav", "nuked");
  if (quietly([&] {
        return host::render_song(options, [&](host::SongEvents& e) {
          e.add_fm_sink(&events);
          e.add_midi_sink(&events);
        });
      }) != 0)
    return 1;
  std::erase_if(events.fm, [&](const auto& w) { return w.time_ms > 1000 * seconds; });
  std::erase_if(events.midi, [&](const auto& m) { return m.time_ms > 1000 * seconds; });
  const std::vector<double> best =
      best_seconds({[&] { raw_fm(events, host::OplCore::nuked, seconds); }, [&] { synth_alone(events, seconds); }});
  const double fm_s = best[0], synth_s = best[1];
  std::printf("FM core and synthesizer alone: %.2f%% of a core (FM %.2f%%, synthesizer %.2f%%)\n",
              100 * (fm_s + synth_s) / seconds, 100 * fm_s / seconds, 100 * synth_s / seconds);
  if (pace_frames > 0) {
    const double paced_s = paced_alone(events, seconds, pace_frames);
    std::printf("the same, paced in blocks of %d frames at 48 kHz: %.2f%% of a core\n", pace_frames,
                100 * paced_s / seconds);
  }
  return 0;
}

void measure(const std::string& name, const std::string& song, const fs::path& dir) {
  const fs::path out = dir / "out.wav";
  for (const char* core_name : {"nuked", "mame", "woody"}) {
    const host::OplCore core = *host::opl_core_from_name(core_name);
    const host::Options options = render_options(song, out, core_name);
    SongEventList events;
    if (quietly([&] {
          return host::render_song(options, [&](host::SongEvents& e) {
            e.add_fm_sink(&events);
            e.add_midi_sink(&events);
          });
        }) != 0) {
      std::printf("%s: the render failed\n", name.c_str());
      return;
    }
    const double audio_s = seconds_of(out);
    const std::vector<double> best =
        best_seconds({[&] { raw_fm(events, core, audio_s); }, [&] { synth_alone(events, audio_s); },
                      [&] { quietly([&] { return host::render_song(options); }); }});
    const double fm_s = best[0], synth_s = best[1], render_s = best[2];
    std::printf(
        "%-6s %-5s %5.1f s of audio: raw FM core %.3f s, synthesizer alone %.3f s, render %.3f s: "
        "%.2f x the slower\n",
        name.c_str(), core_name, audio_s, fm_s, synth_s, render_s, render_s / std::max(fm_s, synth_s));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Built in build/bench/: the bundled drive is build/drive.
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (host::bundled_drive().empty() && !ec)
    setenv("SAMBRELOVINTRAX_BUNDLED_DRIVE", (exe.parent_path().parent_path() / "drive").c_str(), 1);
  const fs::path dir = fs::temp_directory_path() / ("sambre-bench-render-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path busy = dir / "busy.sod";
  const std::vector<uint8_t> bytes = demo_like_song();
  std::ofstream(busy, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  int result = 0;
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "alone") {
    result = alone(argv[2], std::stod(argv[3]), argc == 5 ? std::stoi(argv[4]) : 0, dir);
  } else {
    measure("DEMO1", "DEMO1", dir);
    measure("busy", busy.string(), dir);
  }
  fs::remove_all(dir);
  return result;
}
