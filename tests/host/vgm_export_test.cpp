// VGM export: a small parser reads the file back: header fields, the GD3
// tag, and the YM3812 writes and waits, which must be those of the render's
// DOSBox capture; the loop sits at the RPT. A VGM player of the system, if
// installed, plays the file.
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}

struct TimedWrite {
  double ms;
  uint8_t reg, value;
};

struct Vgm {
  uint32_t version = 0, total_samples = 0, loop_samples = 0, clock_hz = 0;
  bool ended = false;        // the data closed with 0x66
  long loop_write = -1;      // index of the first write after the loop point
  uint32_t loop_sample = 0;  // sample of the loop point
  uint32_t waited = 0;       // samples of all waits
  std::vector<TimedWrite> writes;
  std::vector<std::string> gd3;
};

// Reads the header, the commands this program writes and the GD3 strings
// (ASCII only); a command it does not know ends the data.
Vgm parse_vgm(const std::vector<uint8_t>& b) {
  Vgm v;
  if (b.size() < 0x80 || std::string(b.begin(), b.begin() + 4) != "Vgm " || le32(b, 4) + 4 != b.size()) return v;
  v.version = le32(b, 8);
  v.total_samples = le32(b, 0x18);
  v.loop_samples = le32(b, 0x20);
  v.clock_hz = le32(b, 0x50);
  const size_t loop_at = le32(b, 0x1C) ? 0x1C + le32(b, 0x1C) : 0;
  size_t at = 0x34 + le32(b, 0x34);
  while (at < b.size() && !v.ended) {
    if (at == loop_at) {
      v.loop_write = static_cast<long>(v.writes.size());
      v.loop_sample = v.waited;
    }
    const uint8_t c = b[at];
    if (c == 0x5A) {
      v.writes.push_back({v.waited * 1000.0 / 44100, b[at + 1], b[at + 2]});
      at += 3;
    } else if (c == 0x61) {
      v.waited += static_cast<uint32_t>(b[at + 1] | b[at + 2] << 8);
      at += 3;
    } else if (c == 0x62 || c == 0x63) {
      v.waited += c == 0x62 ? 735 : 882;
      ++at;
    } else if (c >= 0x70 && c <= 0x7F) {
      v.waited += static_cast<uint32_t>(c - 0x70 + 1);
      ++at;
    } else {
      v.ended = c == 0x66;
      break;
    }
  }
  size_t tag = 0x14 + le32(b, 0x14);
  if (tag + 12 > b.size() ||
      std::string(b.begin() + static_cast<long>(tag), b.begin() + static_cast<long>(tag) + 4) != "Gd3 ")
    return v;
  tag += 12;
  std::string s;
  for (; tag + 1 < b.size(); tag += 2) {
    if (b[tag] == 0 && b[tag + 1] == 0) {
      v.gd3.push_back(s);
      s.clear();
    } else {
      s.push_back(static_cast<char>(b[tag]));
    }
  }
  return v;
}

// The writes of a DOSBox Raw OPL capture, version 2, in milliseconds.
std::vector<TimedWrite> parse_dro(const std::vector<uint8_t>& b) {
  std::vector<TimedWrite> writes;
  if (b.size() < 26 || std::string(b.begin(), b.begin() + 8) != "DBRAWOPL") return writes;
  const uint8_t short_delay = b[23], long_delay = b[24], codes = b[25];
  double ms = 0;
  for (size_t at = 26u + codes; at + 1 < b.size(); at += 2) {
    if (b[at] == short_delay) {
      ms += b[at + 1] + 1;
    } else if (b[at] == long_delay) {
      ms += (b[at + 1] + 1) * 256.0;
    } else {
      writes.push_back({ms, b[26 + b[at]], b[at + 1]});
    }
  }
  return writes;
}

class VgmExportTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    const uint8_t voice[11] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0};
    for (int k = 1; k <= 11; ++k) prog->XB[1][k] = voice[k - 1];
    for (int line = 0; line < 16; line += 4) prog->N[line][1] = static_cast<uint8_t>(60 + line);
  }
  // Renders the song as TUNE.sod to tune.vgm with a DRO capture beside it.
  int render(int8_t second_entry, std::vector<std::string> extra = {}) {
    prog->PALET[2] = second_entry;
    write_file("TUNE.sod", song_image::encode(*prog, *prog));
    std::vector<std::string> args = {"sambrelovintrax", "--render=" + drive_path("TUNE.sod").string(),
                                     "--out=" + drive_path("tune.vgm").string(),
                                     "--opl-record=" + drive_path("tune.dro").string(), "--root=" + root.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStderr();
    const int code = host::render_song(options);
    ::testing::internal::GetCapturedStderr();
    return code;
  }
};

TEST_F(VgmExportTest, HeaderTagWritesAndWaitsAgreeWithTheCapture) {
  struct Case {
    int8_t second_entry;
    std::vector<std::string> extra;
    bool loops;
  };
  prog->N[0][17] = 1;  // a table change on the first row
  prog->N[0][18] = 1;
  const Case cases[] = {
      {0, {}, false},               // END: no loop, the closing rows and a tail follow
      {126, {}, true},              // RPT: loops at the RPT
      {126, {"--loops=2"}, false},  // two passes asked for: no loop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.second_entry));
    SCOPED_TRACE(c.extra.empty() ? "" : c.extra[0]);
    ASSERT_EQ(render(c.second_entry, c.extra), 0);
    const Vgm v = parse_vgm(read_file("tune.vgm"));
    EXPECT_GE(v.version, 0x151u);
    EXPECT_EQ(v.clock_hz, 3579545u);
    EXPECT_TRUE(v.ended);
    EXPECT_EQ(v.waited, v.total_samples);
    ASSERT_GE(v.gd3.size(), 11u);
    EXPECT_EQ(v.gd3[0], "TUNE");
    EXPECT_EQ(v.gd3[9], "Sambrelovintrax");

    const std::vector<TimedWrite> dro = parse_dro(read_file("tune.dro"));
    ASSERT_FALSE(v.writes.empty());
    // A loop ends the file at the RPT: the capture goes on with the
    // closing rows, which the loop leaves out.
    ASSERT_LE(v.writes.size(), dro.size());
    if (!c.loops) {
      EXPECT_EQ(v.writes.size(), dro.size());
    }
    for (size_t i = 0; i < v.writes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(v.writes[i].reg, dro[i].reg);
      EXPECT_EQ(v.writes[i].value, dro[i].value);
      EXPECT_NEAR(v.writes[i].ms, dro[i].ms, 1.0) << "the capture keeps whole milliseconds";
    }
    if (!c.loops) {
      EXPECT_EQ(v.loop_write, -1);
      EXPECT_EQ(v.loop_samples, 0u);
      continue;
    }
    // The loop starts on the first row's table change (after the voices of
    // the song file) and lasts the whole pass: 16 rows.
    ASSERT_GE(v.loop_write, 0);
    EXPECT_EQ(v.writes[static_cast<size_t>(v.loop_write)].reg, 0x20) << "the table change loads channel 1 first";
    EXPECT_EQ(v.loop_write, 9 * 12) << "after nine voices of 11 registers and 0xBD";
    EXPECT_EQ(v.loop_sample, 0u);
    EXPECT_EQ(v.loop_samples, v.total_samples);
    const double row_ms = v.total_samples * 1000.0 / 44100 / 16;
    EXPECT_NEAR(row_ms, std::round(row_ms), 0.05) << "16 rows of whole milliseconds";
  }
}

// adplay plays VGM files through the emulators of libadplug: the song
// sounds for as long as the file says.
TEST_F(VgmExportTest, AVgmPlayerPlaysTheFile) {
  if (std::system("command -v adplay > /dev/null") != 0) GTEST_SKIP() << "adplay is not installed";
  ASSERT_EQ(render(0), 0);
  const Vgm v = parse_vgm(read_file("tune.vgm"));
  const fs::path wav = drive_path("played.wav");
  // adplay needs a home for its settings, which a bare environment lacks.
  const std::string command = "HOME='" + drive_path("").string() + "' adplay -O disk -d '" + wav.string() + "' -o '" +
                              drive_path("tune.vgm").string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  const double seconds = static_cast<double>(info.frames) / info.samplerate;
  EXPECT_NEAR(seconds, v.total_samples / 44100.0, 0.1);
  float peak = 0;
  for (float s : frames) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.05f) << "the notes sound";
}

}  // namespace
