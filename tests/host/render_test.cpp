// Rendering a song file to audio: notes start on their rows' samples, FM
// and MIDI notes sound at their pitches, the stop rules set the length,
// and bad input leaves no file behind.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRateHz = 48000;
constexpr double kTailMs = 1000;

struct Audio {
  std::vector<float> left;  // the left channel (both carry the same FM)
  int rate_hz = 0;
};

Audio read_audio(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  Audio audio;
  if (!f) return audio;
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  for (size_t i = 0; i < frames.size(); i += static_cast<size_t>(info.channels)) audio.left.push_back(frames[i]);
  audio.rate_hz = info.samplerate;
  return audio;
}

// The fundamental of a stretch of sound by autocorrelation between 80 and
// 2000 Hz, refined between lags.
double pitch_hz(const std::vector<float>& s, size_t from, size_t length, int rate_hz) {
  const int min_lag = rate_hz / 2000, max_lag = rate_hz / 80;
  auto corr = [&](int lag) {
    double sum = 0;
    for (size_t i = from; i < from + length; ++i) sum += double(s[i]) * s[i + static_cast<size_t>(lag)];
    return sum;
  };
  std::vector<double> c(static_cast<size_t>(max_lag + 2));
  for (int lag = min_lag; lag <= max_lag + 1; ++lag) c[static_cast<size_t>(lag)] = corr(lag);
  // The first lag past the first dip whose correlation comes near the best.
  double best = 0;
  for (int lag = min_lag + 1; lag <= max_lag; ++lag) best = std::max(best, c[static_cast<size_t>(lag)]);
  int lag = min_lag + 1;
  while (lag < max_lag && c[static_cast<size_t>(lag)] > 0) ++lag;  // past the first dip
  while (lag < max_lag && !(c[static_cast<size_t>(lag)] >= 0.9 * best &&
                            c[static_cast<size_t>(lag)] >= c[static_cast<size_t>(lag - 1)] &&
                            c[static_cast<size_t>(lag)] >= c[static_cast<size_t>(lag + 1)]))
    ++lag;
  const double a = c[static_cast<size_t>(lag - 1)], b = c[static_cast<size_t>(lag)],
               d = c[static_cast<size_t>(lag + 1)];
  const double shift = 0.5 * (a - d) / (a - 2 * b + d);
  return rate_hz / (lag + shift);
}

// The samples where sound begins after at least 50 ms of silence.
std::vector<size_t> onsets(const std::vector<float>& s, float threshold, int rate_hz) {
  std::vector<size_t> found;
  const size_t quiet_needed = static_cast<size_t>(rate_hz / 20);
  size_t quiet = quiet_needed;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) < threshold) {
      ++quiet;
      continue;
    }
    if (quiet >= quiet_needed) found.push_back(i);
    quiet = 0;
  }
  return found;
}

class RenderTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    prog->PALET[2] = 0;
    // FM channel 1: a pure sine that starts at once and stops at once.
    const uint8_t sine[11] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0};
    for (int k = 1; k <= 11; ++k) prog->XB[1][k] = sine[k - 1];
  }

  // Writes the song as a file and renders it; the exit code.
  int render(const std::vector<std::string>& extra = {}, const std::string& out_name = "out.wav") {
    write_file("song.sod", song_image::encode(*prog, *prog));
    return render_file(drive_path("song.sod"), drive_path(out_name), extra);
  }
  int render_file(const std::string& song, const fs::path& out, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"sambrelovintrax", "--render=" + song, "--out=" + out.string(),
                                     "--root=" + root.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    return host::render_song(options);
  }
  // Song time of a render of the tail's length less.
  double song_ms(const Audio& a) const { return 1000.0 * a.left.size() / a.rate_hz - kTailMs; }
};

TEST_F(RenderTest, NotesStartOnTheSampleOfTheirRowAtTheirFmPitch) {
  for (int line = 0; line < 16; ++line) prog->N[line][1] = line % 2 == 0 ? 69 : 254;  // A, block 4
  // Every core applies each register write on the sample of its time.
  for (const char* core : {"--opl-core=nuked", "--opl-core=mame", "--opl-core=woody"}) {
    SCOPED_TRACE(core);
    ASSERT_EQ(render({core}), 0);
    const Audio a = read_audio(drive_path("out.wav"));
    ASSERT_EQ(a.rate_hz, kRateHz);
    // 16 rows, then three closing rows: 19 row delays.
    const double row_ms = song_ms(a) / 19;
    ASSERT_NEAR(row_ms, std::round(row_ms), 1e-6) << "whole milliseconds per row";
    EXPECT_GE(row_ms, 193);
    EXPECT_LE(row_ms, 195);

    const std::vector<size_t> found = onsets(a.left, 0.002f, kRateHz);
    ASSERT_EQ(found.size(), 8u);
    EXPECT_LE(found[0], 3u) << "the first row starts the file";
    for (size_t k = 1; k < found.size(); ++k) {
      const double expected = found[0] + 2.0 * k * row_ms * kRateHz / 1000.0;
      EXPECT_NEAR(double(found[k]), expected, 1.0) << "note " << k;
    }
    // Frequency number 256 + 175 in block 4: 431 x 49716 / 2^16 Hz.
    const double expected_hz = 431.0 * 49716.0 / 65536.0;
    EXPECT_NEAR(pitch_hz(a.left, found[0] + 480, 4800, kRateHz), expected_hz, expected_hz * 0.003);
  }
}

TEST_F(RenderTest, MidiNotesSoundAtTheirPitch) {
  prog->KAMA[10] = 1;   // track 10 on MIDI channel 1
  prog->N[0][10] = 69;  // MIDI note 69: 440 Hz
  for (int line = 1; line < 16; ++line) prog->N[line][10] = 255;
  ASSERT_EQ(render(), 0);
  const Audio a = read_audio(drive_path("out.wav"));
  const std::vector<size_t> found = onsets(a.left, 0.002f, kRateHz);
  ASSERT_FALSE(found.empty());
  EXPECT_LT(found[0], 4800u) << "the note sounds from the first row";
  EXPECT_NEAR(pitch_hz(a.left, found[0] + 4800, 9600, kRateHz), 440.0, 440.0 * 0.01);
}

TEST_F(RenderTest, PassesAndTheTimeLimitSetTheLength) {
  prog->PALET[2] = 126;  // page 1 again and again
  ASSERT_EQ(render(), 0);
  // One pass: 16 rows; Esc after the last; closing line 13 without delay.
  const double row_ms = song_ms(read_audio(drive_path("out.wav"))) / 18;
  ASSERT_GE(row_ms, 193);
  ASSERT_LE(row_ms, 195);
  ASSERT_EQ(render({"--loops=3"}), 0);
  EXPECT_NEAR(song_ms(read_audio(drive_path("out.wav"))), 50 * row_ms, 0.01);
  ASSERT_EQ(render({"--seconds=1"}), 0);
  // Stops after the row that reaches 1 s: row 6.
  EXPECT_NEAR(song_ms(read_audio(drive_path("out.wav"))), 8 * row_ms, 0.01);
  ASSERT_EQ(render({}, "out.flac"), 0);
  EXPECT_NEAR(song_ms(read_audio(drive_path("out.flac"))), 18 * row_ms, 0.01);
}

// A FLAC render holds the very samples of the WAV render, FM and MIDI
// notes alike.
TEST_F(RenderTest, FlacHoldsTheSamplesOfTheWav) {
  prog->KAMA[10] = 1;
  for (int line = 0; line < 16; ++line) {
    prog->N[line][1] = static_cast<uint8_t>(line % 3 == 2 ? 254 : 60 + line);
    prog->N[line][10] = static_cast<uint8_t>(line % 4 == 3 ? 254 : 48 + 2 * line);
  }
  auto samples = [](const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<short> all;
    if (!f) return all;
    all.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, all.data(), info.frames);
    sf_close(f);
    return all;
  };
  ASSERT_EQ(render({}, "out.wav"), 0);
  ASSERT_EQ(render({}, "out.flac"), 0);
  const std::vector<short> wav = samples(drive_path("out.wav")), flac = samples(drive_path("out.flac"));
  ASSERT_GT(wav.size(), 48000u);
  EXPECT_GT(*std::max_element(wav.begin(), wav.end()), 1000) << "the song sounds";
  ASSERT_EQ(flac.size(), wav.size());
  size_t first_difference = 0;
  while (first_difference < wav.size() && wav[first_difference] == flac[first_difference]) ++first_difference;
  EXPECT_EQ(first_difference, wav.size())
      << "sample " << first_difference << ": WAV " << wav[first_difference] << ", FLAC " << flac[first_difference];
}

// The summary tells the song's rows from the closing rows, and the bar
// follows the song's own length, not the time limit.
TEST_F(RenderTest, ProgressAndSummaryFollowTheSong) {
  const struct {
    int8_t second_entry;
    std::vector<std::string> options;
    const char* summary;
  } cases[] = {
      {0, {}, "16 rows and 3 closing rows"},               // page 1, END
      {126, {"--loops=3"}, "48 rows and 3 closing rows"},  // page 1, RPT, three passes
  };
  for (const auto& c : cases) {
    prog->PALET[2] = c.second_entry;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(render(c.options), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.summary), std::string::npos) << log;
    // Every bar shown has filled a part the song has played: at 2 s of a
    // 3 s song, more than half.
    const size_t bar = log.find("0:02.");
    ASSERT_NE(bar, std::string::npos) << log;
    const std::string shown = log.substr(log.rfind('[', bar), 32);
    EXPECT_GT(std::count(shown.begin(), shown.end(), '#'), c.second_entry == 0 ? 15 : 4) << shown;
  }
}

// What fn writes to standard error while that is a terminal (a new
// pseudo-terminal), as the terminal's other side reads it.
std::string stderr_on_a_terminal(const std::function<void()>& fn) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no pseudo-terminal";
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(terminal, STDERR_FILENO);
  fn();
  std::fflush(stderr);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(terminal);
  std::string read;
  char bytes[4096];
  for (ssize_t n; (n = ::read(master, bytes, sizeof bytes)) > 0;) read.append(bytes, static_cast<size_t>(n));
  ::close(master);
  return read;
}

// On a terminal the bar is redrawn in place on one line; into a file it is
// a line at each tenth of the song, without carriage returns.
TEST_F(RenderTest, ProgressIsABarOnATerminalAndALineEachTenthElsewhere) {
  prog->PALET[2] = 126;  // page 1, RPT: 48 rows in three passes
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(render({"--loops=3"}), 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find('\r'), std::string::npos) << log;
  std::vector<long> filled;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Rendering [", 0) == 0) filled.push_back(std::count(line.begin(), line.end(), '#'));
  ASSERT_EQ(filled.size(), 11u) << log;
  for (size_t tenth = 0; tenth < filled.size(); ++tenth)
    EXPECT_EQ(filled[tenth], 3 * static_cast<long>(tenth)) << "line " << tenth << " of\n" << log;

  const std::string terminal = stderr_on_a_terminal([&] { EXPECT_EQ(render({"--loops=3"}), 0); });
  const std::string bar_line = terminal.substr(0, terminal.find('\n'));
  EXPECT_GE(std::count(bar_line.begin(), bar_line.end(), '\r'), 9) << terminal;
  EXPECT_NE(bar_line.find("\rRendering [##############################] 0:09."), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("Wrote "), std::string::npos) << terminal;
}

TEST_F(RenderTest, BadInputFailsAndLeavesNoFile) {
  write_file("good.wav", {'k', 'e', 'e', 'p'});
  write_file("short.sod", std::vector<uint8_t>(1000, 0));
  std::vector<uint8_t> long_song = song_image::encode(*prog, *prog);
  long_song.resize(song_image::kLongestFileBytes + 1, 0x1A);
  write_file("long.sod", long_song);
  write_file("song.sod", song_image::encode(*prog, *prog));
  // Two gigabytes, refused by their size before a byte is read.
  write_file("huge.sod", {});
  fs::resize_file(drive_path("huge.sod"), uintmax_t{2} << 30);
  struct Case {
    const char* song;
    const char* out;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"missing.sod", "good.wav", {}},
      {"short.sod", "good.wav", {}},
      {"long.sod", "good.wav", {}},
      {"song.sod", "no/such/dir/out.wav", {}},
      {"song.sod", "out.aac", {}},
      {"song.sod", "good.wav", {"--loops=0"}},
      {"song.sod", "good.wav", {"--seconds=0"}},
      {"nosuchsong", "good.wav", {}},
      {"song.sod", "good.wav", {"--midi-record=no/such/dir/a.mid"}},
      {"song.sod", "good.wav", {"--midi-record=" + drive_path("keep.mid").string(), "--opl-record=no/such/dir/a.dro"}},
      {"huge.sod", "good.wav", {}},
  };
  write_file("keep.mid", {'k', 'e', 'e', 'p'});
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const std::string song = std::string(c.song) == "nosuchsong" ? c.song : drive_path(c.song).string();
    const int code = render_file(song, drive_path(c.out), c.extra);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1) << c.song << " " << c.out;
    EXPECT_EQ(told.rfind("sambrelovintrax: ", 0), 0u) << told;
    EXPECT_EQ(read_file("good.wav"), std::vector<uint8_t>({'k', 'e', 'e', 'p'})) << c.song;
    EXPECT_EQ(read_file("keep.mid"), std::vector<uint8_t>({'k', 'e', 'e', 'p'})) << c.song;
  }
  EXPECT_FALSE(fs::exists(drive_path("out.aac")));
  for (const auto& entry : fs::directory_iterator(root))
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// A song of the song folder is found by its name, as the loader finds it:
// with or without ".sod", in any case. A padded file renders, and says so.
TEST_F(RenderTest, SongOfTheSongFolderIsFoundByName) {
  std::vector<uint8_t> padded = song_image::encode(*prog, *prog);
  padded.resize(padded.size() + 128, 0x1A);
  write_file("editor/songdata/MySong.sod", padded);
  for (const char* name : {"mysong", "MYSONG.SOD", "MySong.sod"}) {
    SCOPED_TRACE(name);
    fs::remove(drive_path("out.wav"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(render_file(name, drive_path("out.wav")), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(drive_path("out.wav")));
    EXPECT_NE(told.find("128 bytes of padding after the song ignored"), std::string::npos) << told;
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_file("other", drive_path("out.wav")), 1);
  // Outside the editor the song folder is named as the host has it.
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("no song other in the song folder "), std::string::npos) << told;
  EXPECT_NE(told.find("editor/songdata/ and no song file of that path"), std::string::npos) << told;
  EXPECT_EQ(told.find("C:\\"), std::string::npos) << told;
}

// A song file outside the drive is read through a drive letter of its own
// folder, as itself: a name beside it that differs only in case is another
// file, and a relative path works as well.
TEST_F(RenderTest, SongFileOutsideTheDriveIsReadAsItself) {
  test::HostFolder elsewhere;
  const auto put = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(elsewhere.root / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  put("Song.sod", song_image::encode(*prog, *prog));
  put("SONG.sod", std::vector<uint8_t>(1000, 0));
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_file((elsewhere.root / "Song.sod").string(), drive_path("out.wav")), 0);
  EXPECT_EQ(render_file((elsewhere.root / "SONG.sod").string(), drive_path("bad.wav")), 1);
  const fs::path here = fs::current_path();
  fs::current_path(elsewhere.root);
  EXPECT_EQ(render_file("Song.sod", drive_path("relative.wav")), 0);
  fs::current_path(here);
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::exists(drive_path("out.wav")));
  EXPECT_TRUE(fs::exists(drive_path("relative.wav")));
  EXPECT_FALSE(fs::exists(drive_path("bad.wav")));
  EXPECT_NE(told.find((elsewhere.root / "SONG.sod").string() + " is not a song file"), std::string::npos) << told;
}

// The recorders capture the rendered play on the render's clock: the MIDI
// file (read by mido) has its note-ons, and the FM capture its key-ons, at
// the rows' times that the audio shows.
TEST_F(RenderTest, RecordersCaptureThePlayAtTheRenderedOnsets) {
  prog->KAMA[10] = 1;  // track 10 on MIDI channel 1
  for (int line = 0; line < 16; ++line) {
    prog->N[line][1] = line % 2 == 0 ? 69 : 254;
    prog->N[line][10] = line % 2 == 1 ? 60 : 254;
  }
  const std::string mid = drive_path("take.mid").string(), dro = drive_path("take.dro").string();
  // Without a soundfont the MIDI notes stay out of the audio, so the FM
  // onsets are all it shows.
  testing::internal::CaptureStderr();
  ASSERT_EQ(render({"--midi-record=" + mid, "--opl-record=" + dro, "--soundfont=/nonexistent.sf2"}), 0);
  testing::internal::GetCapturedStderr();
  const Audio a = read_audio(drive_path("out.wav"));
  const std::vector<size_t> found = onsets(a.left, 0.002f, kRateHz);
  ASSERT_EQ(found.size(), 8u);
  const double row_ms = song_ms(a) / 19;

  std::ifstream in(dro, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 26u);
  ASSERT_EQ(std::string(file.begin(), file.begin() + 8), "DBRAWOPL");
  const uint8_t short_delay = file[23], long_delay = file[24], codes = file[25];
  std::vector<int> key_on_ms;
  int time_ms = 0;
  for (size_t i = 26 + codes; i + 1 < file.size(); i += 2) {
    if (file[i] == short_delay)
      time_ms += file[i + 1] + 1;
    else if (file[i] == long_delay)
      time_ms += (file[i + 1] + 1) * 256;
    else if (file[26 + file[i]] == 0xB0 && (file[i + 1] & 0x20))
      key_on_ms.push_back(time_ms);
  }
  ASSERT_EQ(key_on_ms.size(), found.size());
  for (size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(key_on_ms[k], 1000.0 * found[k] / kRateHz, 1.0) << k;

  const std::string script =
      "import mido\n"
      "t = 0.0\n"
      "for m in mido.MidiFile('" +
      mid +
      "'):\n"
      "    t += m.time\n"
      "    if m.type == 'note_on' and m.velocity > 0: print('%d %.4f' % (m.note, t))\n";
  std::ofstream(drive_path("read.py")) << script;
  std::FILE* pipe = ::popen(("/usr/bin/python3 " + drive_path("read.py").string() + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<double> note_on_s;
  int note = 0;
  double at_s = 0;
  while (std::fscanf(pipe, "%d %lf", &note, &at_s) == 2) {
    EXPECT_EQ(note, 60);
    note_on_s.push_back(at_s);
  }
  ::pclose(pipe);
  ASSERT_EQ(note_on_s.size(), 8u);
  for (size_t k = 0; k < note_on_s.size(); ++k) {
    const double expected_ms = 1000.0 * found[0] / kRateHz + (2.0 * k + 1) * row_ms;
    EXPECT_NEAR(1000.0 * note_on_s[k], expected_ms, 1.0) << k;
  }
}

TEST_F(RenderTest, TroubleMetOnTheWayIsTold) {
  write_file("editor/sound/TINY.bn0", std::vector<uint8_t>(20, 0));
  testing::internal::CaptureStderr();
  const int code = render();
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_NE(told.find("sambrelovintrax: Sound files too short, skipped: TINY\n"), std::string::npos) << told;
}

}  // namespace
