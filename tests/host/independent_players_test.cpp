// Our exports played by players we did not write: Debian's adplay plays
// the VGM file and the --opl-record capture, timidity the MIDI file. The
// notes they sound start where our own render's notes start, over two
// passes of a song that repeats, so a loop point or a timing that only our
// writer and our reader agree on does not pass.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "host/audio/midi_synth.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRateHz = 48000;
constexpr double kSamplesPerMs = kRateHz / 1000.0;

// The first channel of a sound file.
std::vector<float> read_left(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> left;
  if (!f) return left;
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  for (size_t i = 0; i < frames.size(); i += static_cast<size_t>(info.channels)) left.push_back(frames[i]);
  return left;
}

// The left channel of raw 16-bit stereo, as SDL's disk driver writes it.
std::vector<float> read_raw_left(const fs::path& path, size_t most_frames) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> pcm(2 * most_frames);
  in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  pcm.resize(static_cast<size_t>(in.gcount() / 2));
  std::vector<float> out;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) out.push_back(pcm[i] / 32768.0f);
  return out;
}

// The samples where sound begins after at least 50 ms below the threshold,
// a share of the sound's peak (the players' levels differ).
std::vector<long> onsets(const std::vector<float>& s, float share_of_peak) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  const float threshold = share_of_peak * peak;
  std::vector<long> found;
  const size_t quiet_needed = kRateHz / 20;
  size_t quiet = quiet_needed;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) < threshold) {
      ++quiet;
      continue;
    }
    if (quiet >= quiet_needed) found.push_back(static_cast<long>(i));
    quiet = 0;
  }
  return found;
}

// The first `count` onsets of theirs against ours, from the second note
// on: each note's distance from the note before within tolerance_ms, and
// the time from the second note within that and a thousandth (adplay
// rounds each of its waits to its own steps of a few samples).
void expect_onsets_match(const std::vector<long>& theirs, const std::vector<long>& ours, size_t count,
                         double tolerance_ms) {
  ASSERT_GE(ours.size(), count);
  ASSERT_GE(theirs.size(), count) << "the player sounds every note";
  auto ms = [](long samples) { return samples / kSamplesPerMs; };
  for (size_t k = 2; k < count; ++k) {
    SCOPED_TRACE("note " + std::to_string(k + 1));
    EXPECT_NEAR(ms(theirs[k] - theirs[k - 1]), ms(ours[k] - ours[k - 1]), tolerance_ms);
    const double elapsed = ms(ours[k] - ours[1]);
    EXPECT_NEAR(ms(theirs[k] - theirs[1]), elapsed, tolerance_ms + elapsed / 1000);
  }
}

// The pitch of the sound 10 to 60 ms after a sample, by its rising zero
// crossings.
double pitch_hz(const std::vector<float>& s, long from) {
  const size_t start = static_cast<size_t>(from) + kRateHz / 100, end = start + kRateHz / 20;
  std::vector<size_t> rises;
  for (size_t i = start + 1; i < std::min(end, s.size()); ++i)
    if (s[i - 1] < 0 && s[i] >= 0) rises.push_back(i);
  if (rises.size() < 2) return 0;
  return (rises.size() - 1) * double(kRateHz) / double(rises.back() - rises.front());
}

class IndependentPlayersTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    const uint8_t sine[11] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0};
    for (int k = 1; k <= 11; ++k) prog->XB[1][k] = sine[k - 1];
    prog->PALET[2] = 126;  // page 1 again and again
  }
  static bool installed(const char* program) {
    return std::system((std::string("command -v ") + program + " > /dev/null").c_str()) == 0;
  }
  int render(const std::string& out, std::vector<std::string> extra = {}) {
    write_file("tune.sod", song_image::encode(*prog, *prog));
    std::vector<std::string> args = {"sambrelovintrax", "--render=" + drive_path("tune.sod").string(),
                                     "--out=" + drive_path(out).string(), "--root=" + root.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStderr();
    const int code = host::render_song(options);
    ::testing::internal::GetCapturedStderr();
    return code;
  }
  // adplay needs a home for its settings, which a bare environment lacks.
  std::string adplay() const { return "env HOME='" + root.string() + "' adplay -e nuked -f 48000 --stereo "; }
  // FM notes on every other row of the page, eight different pitches.
  void fm_notes() {
    for (int line = 0; line < 16; line += 2) prog->N[line][1] = static_cast<uint8_t>(60 + line);
  }
};

// adplay writes to disk only once through a file; through SDL's disk
// driver it plays on as a player does, looping at the file's loop point.
TEST_F(IndependentPlayersTest, AdplayPlaysOurVgmOnOurOnsetsAndLoopsAtTheRepeat) {
  if (!installed("adplay") || !installed("timeout")) GTEST_SKIP() << "adplay is not installed";
  fm_notes();
  ASSERT_EQ(render("ours.wav", {"--loops=2"}), 0);
  ASSERT_EQ(render("tune.vgm"), 0);
  const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + drive_path("played.raw").string() +
                              "' SDL_DISKAUDIODELAY=0 timeout -s INT 2 " + adplay() + "-O sdl '" +
                              drive_path("tune.vgm").string() + "' > /dev/null 2>&1";
  std::system(command.c_str());  // ended by the timeout
  const std::vector<float> our_sound = read_left(drive_path("ours.wav"));
  const std::vector<float> their_sound = read_raw_left(drive_path("played.raw"), 20 * kRateHz);
  const std::vector<long> ours = onsets(our_sound, 0.05f), theirs = onsets(their_sound, 0.05f);
  ASSERT_EQ(ours.size(), 16u) << "two passes of eight notes";
  expect_onsets_match(theirs, ours, 16, 1.0);
  // Each note at its pitch: the loop starts on the row's first write.
  for (size_t k = 0; k < 16; ++k)
    EXPECT_NEAR(pitch_hz(their_sound, theirs[k]), pitch_hz(our_sound, ours[k]), 0.01 * pitch_hz(our_sound, ours[k]))
        << "note " << k + 1;
  // The ninth note is the first of the second pass: the loop goes back to
  // the page's first row when the row before the RPT is over.
  ASSERT_GE(theirs.size(), 9u);
  EXPECT_NEAR((theirs[8] - theirs[7]) / kSamplesPerMs, (ours[8] - ours[7]) / kSamplesPerMs, 1.0)
      << "the loop lands on the RPT row";
}

// The --opl-record capture of a render of two passes, played by adplay.
TEST_F(IndependentPlayersTest, AdplayPlaysOurOplCaptureOnOurOnsets) {
  if (!installed("adplay")) GTEST_SKIP() << "adplay is not installed";
  fm_notes();
  ASSERT_EQ(render("ours.wav", {"--loops=2", "--opl-record=" + drive_path("tune.dro").string()}), 0);
  const std::string command = adplay() + "-O disk -d '" + drive_path("played.wav").string() + "' '" +
                              drive_path("tune.dro").string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<long> ours = onsets(read_left(drive_path("ours.wav")), 0.05f);
  const std::vector<long> theirs = onsets(read_left(drive_path("played.wav")), 0.05f);
  ASSERT_EQ(ours.size(), 16u);
  EXPECT_EQ(theirs.size(), ours.size());
  expect_onsets_match(theirs, ours, 16, 1.0);
}

// timidity with the synthesizer's own soundfont plays our MIDI file.
TEST_F(IndependentPlayersTest, TimidityPlaysOurMidiFileOnOurOnsets) {
  if (!installed("timidity")) GTEST_SKIP() << "timidity is not installed";
  // Two pages, a note on every fourth row: a piano note's release has
  // three rows to die away.
  prog->PALET[2] = 2;
  prog->PALET[3] = 0;
  prog->KAMA[10] = 1;
  for (int line = 0; line < 32; line += 4) prog->N[line][10] = static_cast<uint8_t>(60 + line / 2);
  ASSERT_EQ(render("ours.wav"), 0);
  ASSERT_EQ(render("tune.mid"), 0);
  std::ofstream(drive_path("timidity.cfg")) << "soundfont " << host::default_soundfont() << "\n";
  const std::string command = "timidity -c '" + drive_path("timidity.cfg").string() +
                              "' --preserve-silence -EFreverb=d -EFchorus=d -s 48000 -OwM -o '" +
                              drive_path("played.wav").string() + "' '" + drive_path("tune.mid").string() +
                              "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<long> ours = onsets(read_left(drive_path("ours.wav")), 0.05f);
  const std::vector<long> theirs = onsets(read_left(drive_path("played.wav")), 0.05f);
  ASSERT_EQ(ours.size(), 8u);
  EXPECT_EQ(theirs.size(), ours.size()) << "as many notes";
  expect_onsets_match(theirs, ours, 8, 2.0);
}

}  // namespace
