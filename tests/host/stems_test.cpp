// Stems: a file per output that a sounding track plays on, each the sound
// of that output alone, all as long as the mix and adding up to it; and the
// compressed outputs, decoded back, against the WAV render.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;

struct Sound {
  std::vector<float> frames;  // interleaved
  int channels = 0, rate_hz = 0;
  std::string title;
};

Sound read_sound(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  Sound sound;
  if (!f) return sound;
  sound.frames.resize(static_cast<size_t>(info.frames * info.channels));
  sound.frames.resize(static_cast<size_t>(sf_readf_float(f, sound.frames.data(), info.frames) * info.channels));
  if (const char* title = sf_get_string(f, SF_STR_TITLE)) sound.title = title;
  sf_close(f);
  sound.channels = info.channels;
  sound.rate_hz = info.samplerate;
  return sound;
}

double db(double level) { return level > 0 ? 20.0 * std::log10(level) : -1000.0; }

double rms_db(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += double(v) * v;
  return db(std::sqrt(sum / std::max<size_t>(1, s.size())));
}

class StemsTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    prog->PALET[2] = 0;
    const uint8_t sine[11] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0};
    for (int channel = 1; channel <= 3; ++channel)
      for (int k = 1; k <= 11; ++k) prog->XB[channel][k] = sine[k - 1];
  }
  int render(const std::string& song, const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"sambrelovintrax", "--render=" + song, "--out=" + out, "--root=" + root.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStderr();
    const int code = host::render_song(options);
    told = ::testing::internal::GetCapturedStderr();
    return code;
  }
  int render_song(const std::string& out, std::vector<std::string> extra = {}) {
    write_file("song.sod", song_image::encode(*prog, *prog));
    return render(drive_path("song.sod").string(), out, std::move(extra));
  }
  // The files of a folder by name.
  static std::map<std::string, Sound> read_folder(const fs::path& folder) {
    std::map<std::string, Sound> files;
    for (const auto& entry : fs::directory_iterator(folder))
      files[entry.path().filename().string()] = read_sound(entry.path());
    return files;
  }
  // The loudest difference between the mix and the sum of the stems.
  static double residual_db(const std::map<std::string, Sound>& files, const std::string& mix_name) {
    const Sound& mix = files.at(mix_name);
    std::vector<double> sum(mix.frames.size(), 0.0);
    for (const auto& [name, stem] : files) {
      if (name == mix_name) continue;
      EXPECT_EQ(stem.frames.size(), mix.frames.size()) << name << " is as long as the mix";
      for (size_t i = 0; i < std::min(sum.size(), stem.frames.size()); ++i) sum[i] += stem.frames[i];
    }
    double peak = 0;
    for (size_t i = 0; i < sum.size(); ++i) peak = std::max(peak, std::fabs(sum[i] - mix.frames[i]));
    return db(peak);
  }
  std::string told;
};

// Tracks 1 and 2 on FM channels 1 and 2, track 10 on MIDI channel 1; track
// 3 (FM channel 3) holds no note and track 4 is routed nowhere.
TEST_F(StemsTest, EachSoundingTrackGivesAStemAndTheyAddUpToTheMix) {
  prog->KAMA[10] = 1;
  prog->KAMA[4] = 30;
  for (int line = 0; line < 16; line += 4) {
    prog->N[line][1] = 60;
    prog->N[line + 2][2] = 67;
    prog->N[line][10] = 64;
    prog->N[line + 1][4] = 62;
  }
  for (const char* format : {"", "=flac"}) {
    SCOPED_TRACE(format);
    const fs::path folder = drive_path(std::string("stems") + format + "/");
    ASSERT_EQ(render_song(folder.string(), {std::string("--stems") + format}), 0) << told;
    const std::string ext = *format ? ".flac" : ".wav";
    const std::map<std::string, Sound> files = read_folder(folder);
    std::vector<std::string> names;
    for (const auto& [name, sound] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"01-fm1" + ext, "02-fm2" + ext, "10-midi1" + ext, "mix" + ext}));
    EXPECT_NE(told.find("Wrote 3 stems into"), std::string::npos) << told;
    for (const auto& [name, sound] : files) {
      EXPECT_EQ(sound.channels, 2) << name;
      EXPECT_EQ(sound.rate_hz, 48000) << name;
      EXPECT_GT(rms_db(sound.frames), -60) << name << " sounds";
    }
    EXPECT_LT(residual_db(files, "mix" + ext), -60.0) << "the floor of the idle FM channels only";
  }
}

// Each FM stem holds its own channel only: the first note's onset is in
// the first stem, the second's only in the second.
TEST_F(StemsTest, AnFmStemHoldsItsChannelAlone) {
  prog->N[0][1] = 60;
  prog->N[8][2] = 67;
  const fs::path folder = drive_path("fm/");
  ASSERT_EQ(render_song(folder.string(), {"--stems"}), 0) << told;
  const Sound first = read_sound(folder / "01-fm1.wav"), second = read_sound(folder / "02-fm2.wav");
  ASSERT_FALSE(first.frames.empty());
  ASSERT_EQ(first.frames.size(), second.frames.size());
  const size_t half = first.frames.size() / 2 & ~size_t{1};
  const std::vector<float> first_head(first.frames.begin(), first.frames.begin() + static_cast<long>(half / 4));
  const std::vector<float> second_head(second.frames.begin(), second.frames.begin() + static_cast<long>(half / 4));
  EXPECT_GT(rms_db(first_head), -40);
  EXPECT_LT(rms_db(second_head), -70) << "the second channel is silent until its note";
}

// With every FM channel and two MIDI channels playing, the stems are a
// partition of the mix: the chip's shares and the synthesizer's channels
// add up to it but for float rounding. On another core each FM stem is a
// chip of its own, whose idle channels add their floor of a few LSB.
TEST_F(StemsTest, StemsOfEveryChannelAddUpToTheMixExactly) {
  prog->KAMA[10] = 1;
  prog->KAMA[11] = 10;
  // Carriers 24 dB down, so that nine channels together stay below the
  // chip's full scale (it clips the sum, not the shares).
  for (int channel = 1; channel <= 9; ++channel) {
    for (int k = 1; k <= 11; ++k) prog->XB[channel][k] = prog->XB[1][k];
    prog->XB[channel][4] = 0x20;
  }
  for (int line = 0; line < 16; ++line) {
    for (int track = 1; track <= 9; ++track) prog->N[line][track] = static_cast<uint8_t>(40 + 3 * track + line % 4);
    prog->N[line][10] = static_cast<uint8_t>(60 + line);
    prog->N[line][11] = line % 2 ? 36 : 42;
  }
  const struct {
    const char* core;
    double bound_db;
  } cases[] = {{"--opl-core=nuked", -90.0}, {"--opl-core=mame", -60.0}, {"--opl-core=woody", -60.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.core);
    const fs::path folder = drive_path(std::string(c.core + 11) + "/");
    ASSERT_EQ(render_song(folder.string(), {"--stems", c.core}), 0) << told;
    const std::map<std::string, Sound> files = read_folder(folder);
    EXPECT_EQ(files.size(), 12u);
    EXPECT_LT(residual_db(files, "mix.wav"), c.bound_db);
  }
}

// Where the mix would clip, the limiter lowers it, and the stems follow
// its level, so that they still add up to the mix in the file.
TEST_F(StemsTest, StemsFollowTheLimitedMix) {
  prog->KAMA[10] = 1;
  for (int line = 0; line < 16; line += 2) {
    prog->N[line][1] = 60;
    prog->N[line][2] = 67;
    prog->N[line][10] = static_cast<uint8_t>(48 + line);
  }
  const fs::path folder = drive_path("loud/");
  ASSERT_EQ(render_song(folder.string(), {"--stems", "--mix=6:18"}), 0) << told;
  EXPECT_NE(told.find("the level was lowered"), std::string::npos) << told;
  const std::map<std::string, Sound> files = read_folder(folder);
  EXPECT_EQ(files.size(), 4u);
  // All that stays is the floor of the seven idle FM channels, 6 dB up.
  EXPECT_LT(residual_db(files, "mix.wav"), -60.0);
}

// The demo songs leave FM channels without a note, and so without a stem:
// the mix holds those channels' floor (an idle operator of the core gives
// -1 in the negative half of its phase), which is all that stays.
TEST_F(StemsTest, DemoSongsSplitIntoStemsOfTheMixLength) {
  for (const std::string song : {"DEMO1", "DEMO2"}) {
    SCOPED_TRACE(song);
    const fs::path folder = drive_path(song + "/");
    const fs::path song_file = fs::path(SAMBRE_BUNDLED_DRIVE) / "editor" / "songdata" / (song + ".sod");
    ASSERT_EQ(render(song_file.string(), folder.string(), {"--stems", "--seconds=8"}), 0) << told;
    const std::map<std::string, Sound> files = read_folder(folder);
    EXPECT_GE(files.size(), 3u);
    EXPECT_LT(residual_db(files, "mix.wav"), -75.0) << "a few LSB of 16 bits: three idle FM channels";
  }
}

TEST_F(StemsTest, StemsWantAFolderAndAKnownFormat) {
  EXPECT_NE(render_song(drive_path("x.wav").string(), {"--stems"}), 0);
  EXPECT_NE(told.find("--stems wants --out=DIR/"), std::string::npos) << told;
  EXPECT_FALSE(fs::exists(drive_path("x.wav")));
  std::vector<std::string> args = {"sambrelovintrax", "--render=DEMO1", "--out=d/", "--stems=mp3"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
  ASSERT_FALSE(options.errors.empty());
  EXPECT_EQ(options.errors[0], "--stems wants wav or flac, got mp3");
}

// Vorbis, Opus and MP3 decode back to the WAV render's length (within a
// codec frame) and level (within 0.5 dB), titled with the song's name.
TEST_F(StemsTest, CompressedOutputsDecodeBackToTheWav) {
  prog->KAMA[10] = 1;
  for (int line = 0; line < 16; line += 2) {
    prog->N[line][1] = static_cast<uint8_t>(50 + line);
    prog->N[line][10] = static_cast<uint8_t>(60 + line);
  }
  ASSERT_EQ(render_song(drive_path("song.wav").string()), 0) << told;
  const Sound wav = read_sound(drive_path("song.wav"));
  ASSERT_FALSE(wav.frames.empty());
  const struct {
    const char* ext;
    long frame_samples;  // one codec frame
  } cases[] = {{".ogg", 2048}, {".opus", 960}, {".mp3", 1152}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ext);
    ASSERT_EQ(render_song(drive_path(std::string("song") + c.ext).string()), 0) << told;
    const Sound back = read_sound(drive_path(std::string("song") + c.ext));
    ASSERT_EQ(back.channels, 2);
    EXPECT_EQ(back.rate_hz, 48000);
    EXPECT_LE(std::labs(static_cast<long>(back.frames.size() / 2) - static_cast<long>(wav.frames.size() / 2)),
              c.frame_samples);
    EXPECT_NEAR(rms_db(back.frames), rms_db(wav.frames), 0.5);
    EXPECT_EQ(back.title, "song") << "the song file's name";
  }
}

}  // namespace
