// Importing instrument files and banks: each format's fixture is built
// here byte by byte from the format's public description, imported into a
// fresh drive, and checked for names, order and voice bytes; a song then
// plays the new sounds. Bad files write nothing.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/instrument_bank.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using exchange::Voice;

void put(Bytes& b, size_t at, const Bytes& what) {
  if (b.size() < at + what.size()) b.resize(at + what.size(), 0);
  std::copy(what.begin(), what.end(), b.begin() + static_cast<long>(at));
}
void put_text(Bytes& b, size_t at, const std::string& text) { put(b, at, Bytes(text.begin(), text.end())); }
Bytes voice_bytes(const Voice& v) { return Bytes(v.begin(), v.end()); }

const Voice kPad = {0x61, 0x21, 0x1E, 0x00, 0x42, 0x41, 0x12, 0x13, 0x00, 0x00, 0x0A};
const Voice kBass = {0x01, 0x01, 0x4D, 0x00, 0xF2, 0xF4, 0xF5, 0x85, 0x00, 0x00, 0x08};
const Voice kKick = {0x00, 0x00, 0x08, 0x00, 0xF8, 0xF7, 0xFA, 0xF8, 0x00, 0x00, 0x0E};
const Voice kBell = {0x07, 0x02, 0x1E, 0x00, 0xF2, 0xF2, 0x02, 0x03, 0x01, 0x02, 0x04};

// SBI: signature, 32-byte name, 16 instrument bytes.
Bytes sbi_fixture() {
  Bytes b;
  put(b, 0, {'S', 'B', 'I', 0x1A});
  put_text(b, 4, "old");  // the drive has an OLD sound already
  put(b, 36, voice_bytes(kPad));
  put(b, 47, {0, 0, 0, 0, 0});
  return b;
}

// IBK: signature, 128 x 16 instrument bytes, 128 x 9 names.
Bytes ibk_fixture() {
  Bytes b(4 + 128 * 16 + 128 * 9, 0);
  put(b, 0, {'I', 'B', 'K', 0x1A});
  auto entry = [&](size_t i, const Voice& v, Bytes extra, const std::string& name) {
    put(b, 4 + i * 16, voice_bytes(v));
    put(b, 4 + i * 16 + 11, extra);
    put_text(b, 4 + 128 * 16 + i * 9, name);
  };
  entry(0, kBass, {0, 0, 0}, "bass");
  entry(5, kKick, {6, 0, 36}, "kick");    // bass drum voice, pitch 36
  entry(9, kBell, {0, 0xF4, 0}, "bass");  // transposed down 12
  return b;
}

// BNK: header, name records, data records of 13 + 13 operator parameters.
Bytes bnk_fixture() {
  const size_t names_at = 28, data_at = names_at + 3 * 12;
  Bytes b;
  put(b, 0, {1, 0});
  put_text(b, 2, "ADLIB-");
  put(b, 8, {2, 0, 3, 0});  // 2 used of 3
  put(b, 12, {static_cast<uint8_t>(names_at), 0, 0, 0, static_cast<uint8_t>(data_at), 0, 0, 0});
  put(b, 20, Bytes(8, 0));
  auto name = [&](size_t i, uint8_t index, uint8_t used, const std::string& text) {
    put(b, names_at + i * 12, {index, 0, used});
    put_text(b, names_at + i * 12 + 3, text);
    put(b, names_at + i * 12 + 3 + text.size(), Bytes(9 - text.size(), 0));
  };
  name(0, 1, 1, "brass");
  name(1, 0, 0, "unused");
  name(2, 0, 1, "organ");
  // ksl mult fb ar sl eg dr rr tl am vib ksr con
  const Bytes mod = {1, 2, 3, 15, 4, 1, 5, 6, 20, 0, 1, 0, 1};
  const Bytes car = {0, 1, 0, 13, 2, 0, 4, 7, 0, 1, 0, 1, 0};
  const Bytes additive = {0, 1, 0, 15, 0, 1, 0, 15, 0, 0, 0, 0, 0};
  put(b, data_at, {0, 0});  // record 0: organ, melodic, additive
  put(b, data_at + 2, additive);
  put(b, data_at + 15, additive);
  put(b, data_at + 28, {0, 0});
  put(b, data_at + 30, {1, 7});  // record 1: brass, percussive, voice 7
  put(b, data_at + 32, mod);
  put(b, data_at + 45, car);
  put(b, data_at + 58, {1, 2});
  return b;
}
const Voice kBnkBrass = {0x62, 0x91, 0x54, 0x00, 0xF5, 0xD4, 0x46, 0x27, 0x01, 0x02, 0x06};
const Voice kBnkOrgan = {0x21, 0x21, 0x00, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0x00, 0x00, 0x01};

// OP2: signature, 175 x 36 instrument bytes, 175 x 32 names.
Bytes op2_fixture() {
  Bytes b(8 + 175 * 36 + 175 * 32, 0);
  put_text(b, 0, "#OPL_II#");
  auto entry = [&](size_t i, Bytes head, Bytes voice1, const std::string& name) {
    put(b, 8 + i * 36, head);
    put(b, 8 + i * 36 + 4, voice1);
    put_text(b, 8 + 175 * 36 + i * 32, name);
  };
  // 20 60 80 E0 ksl level fb | 20 60 80 E0 ksl level | unused, offset
  entry(0, {0, 0, 128, 0}, {0x21, 0xF2, 0x13, 1, 0x40, 0x15, 0x0A, 0x01, 0xE3, 0x24, 0, 0x80, 0x02, 0, 0xF4, 0xFF},
        "Acoustic Grand Piano");
  entry(130, {1, 0, 128, 60}, {0x0F, 0xF8, 0xF8, 0, 0, 0, 0x0E, 0x01, 0xF8, 0xF7, 0, 0, 0, 0, 0, 0}, "Side Stick");
  entry(140, {4, 0, 128, 0}, {0x07, 0xF2, 0x02, 1, 0, 0x1E, 0x04, 0x02, 0xF2, 0x03, 2, 0, 0, 0, 0, 0}, "Crash");
  return b;
}
const Voice kOp2Piano = {0x21, 0x01, 0x55, 0x82, 0xF2, 0xE3, 0x13, 0x24, 0x01, 0x00, 0x0A};
const Voice kOp2Stick = {0x0F, 0x01, 0x00, 0x00, 0xF8, 0xF8, 0xF8, 0xF7, 0x00, 0x00, 0x0E};
const Voice kOp2Crash = {0x07, 0x02, 0x1E, 0x00, 0xF2, 0xF2, 0x02, 0x03, 0x01, 0x02, 0x04};

// TMB: 256 x 13 bytes, no header.
Bytes tmb_fixture() {
  Bytes b(256 * 13, 0);
  put(b, 0, voice_bytes(kBass));
  put(b, 11, {0, 5});  // velocity offset +5
  put(b, (128 + 38) * 13, voice_bytes(kKick));
  put(b, (128 + 38) * 13 + 11, {38, 0});  // a percussion entry's key
  return b;
}

// WOPL version 3: header, bank names, 66-byte instruments.
Bytes wopl_fixture() {
  const size_t entries_at = 19 + 2 * 34;
  Bytes b(entries_at + 256 * 66, 0);
  put(b, 0, Bytes{'W', 'O', 'P', 'L', '3', '-', 'B', 'A', 'N', 'K', 0});
  put(b, 11, {3, 0, 0, 1, 0, 1, 0, 0});  // version 3, 1 melodic, 1 percussion bank
  auto entry = [&](size_t i, const std::string& name, Bytes fields, Bytes ops) {
    put_text(b, entries_at + i * 66, name);
    put(b, entries_at + i * 66 + 32, fields);
    put(b, entries_at + i * 66 + 42, ops);
  };
  // offsets (BE), velocity, detune, key, flags, fb/conn 1, 2 | carrier, modulator ops
  entry(0, "Lead", {0, 0, 0, 0, 0, 0, 0, 0x01, 0x3E, 0}, {0x21, 0x00, 0xF1, 0x0F, 0, 0x22, 0x13, 0xF0, 0x0F, 6});
  entry(1, "Blank", {0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0}, {0x01, 0, 0, 0, 0});
  entry(128 + 36, "Kick", {0, 0, 0, 0, 0, 0, 36, 0, 0x0E, 0}, {0x00, 0x00, 0xF7, 0xF8, 0, 0x00, 0x08, 0xF8, 0xFA, 0});
  return b;
}
const Voice kWoplLead = {0x22, 0x21, 0x13, 0x00, 0xF0, 0xF1, 0x0F, 0x0F, 0x02, 0x00, 0x0E};
const Voice kWoplKick = kKick;

struct Expected {
  std::string name;  // the sound's DOS name
  Voice voice;
  std::string told;  // a piece of its line in the printed list
};

struct Fixture {
  std::string file;
  Bytes bytes;
  std::vector<Expected> sounds;
};

std::vector<Fixture> fixtures() {
  return {
      {"pad.sbi", sbi_fixture(), {{"OLD2", kPad, "old"}}},
      {"drums.ibk",
       ibk_fixture(),
       {{"BASS", kBass, "bass"},
        {"KICK", kKick, "percussion on note 36"},
        {"BASS2", kBell, "dropped: note offset -12"}}},
      {"std.bnk", bnk_fixture(), {{"BRASS", kBnkBrass, "dropped: percussion voice 7"}, {"ORGAN", kBnkOrgan, "organ"}}},
      {"GENMIDI.OP2",
       op2_fixture(),
       {{"ACOUSTIC", kOp2Piano, "dropped: note offset -12"},
        {"SIDESTIC", kOp2Stick, "Side Stick, percussion on note 60"},
        {"CRASH", kOp2Crash, "dropped: second voice (pseudo four-operator)"}}},
      {"gm.tmb",
       tmb_fixture(),
       {{"TMBM0", kBass, "dropped: velocity offset +5"}, {"TMBP38", kKick, "percussion on note 38"}}},
      {"fm.wopl",
       wopl_fixture(),
       {{"LEAD", kWoplLead, "dropped: OPL3 waveform 6, operators 3 and 4 (four-operator voice)"},
        {"KICK", kWoplKick, "percussion on note 36"}}},
  };
}

class ImportTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    const Bytes old = {'S', 'B', 'I', 0x1A};
    Bytes file = old;
    file.resize(52, 0x11);
    write_file("editor/sound/OLD.bn0", file);
    write_file("editor/sound/OLD.sbi", file);
  }

  // Runs the import as the command line would; the exit code and what it
  // printed.
  int import(const std::vector<fs::path>& files, std::string& printed) {
    std::vector<std::string> args = {"sambrelovintrax", "--root=" + root.string()};
    for (const fs::path& f : files) args.push_back("--import=" + f.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStdout();
    const int code = host::import_instruments(options);
    printed = ::testing::internal::GetCapturedStdout();
    return code;
  }

  std::vector<std::string> sound_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(drive_path("editor/sound")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ImportTest, EachFormatAddsItsSoundsAfterTheOldOnesInBankOrder) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.file);
    fs::remove_all(drive_path("editor/sound"));
    fs::create_directories(drive_path("editor/sound"));
    SetUp();
    write_file(f.file, f.bytes);
    std::string printed;
    ASSERT_EQ(import({drive_path(f.file)}, printed), 0);

    // The library, read as at start-up: sound 0 the old one, then the bank.
    make_program();
    prog->LOADER2();
    prog->NOLLAUS();
    EXPECT_EQ(prog->DIRRI[0], "OLD");
    EXPECT_EQ(prog->LIBRARY[0][37], 0x11) << "the old sound is untouched";
    for (size_t i = 0; i < f.sounds.size(); ++i) {
      const Expected& e = f.sounds[i];
      SCOPED_TRACE(e.name);
      EXPECT_EQ(prog->DIRRI[i + 1], e.name);
      for (int k = 0; k < 11; ++k)
        EXPECT_EQ(prog->LIBRARY[i + 1][37 + k], e.voice[static_cast<size_t>(k)]) << "byte " << k;
      EXPECT_EQ(read_file("editor/sound/" + e.name + ".sbi"), read_file("editor/sound/" + e.name + ".bn0"));
      EXPECT_NE(printed.find(std::to_string(i + 1) + " " + e.name), std::string::npos) << printed;
      EXPECT_NE(printed.find(e.told), std::string::npos) << printed;
    }
    EXPECT_EQ(prog->DIRRI[f.sounds.size() + 1], "");
  }
}

// A sound copied into the folder by hand keeps its number when more are
// imported: the new ones come after it, as the import tells.
TEST_F(ImportTest, ASoundCopiedInByHandKeepsItsNumber) {
  const Fixture pad = fixtures().front();
  const Fixture tmb = fixtures()[4];
  write_file(pad.file, pad.bytes);
  write_file(tmb.file, tmb.bytes);
  std::string printed;
  ASSERT_EQ(import({drive_path(pad.file)}, printed), 0);
  write_file("editor/sound/HAND.bn0", read_file("editor/sound/OLD.bn0"));
  write_file("editor/sound/HAND.sbi", read_file("editor/sound/OLD.sbi"));
  ASSERT_EQ(import({drive_path(tmb.file)}, printed), 0);
  make_program();
  prog->LOADER2();
  prog->NOLLAUS();
  const std::vector<std::string> library(prog->DIRRI.begin(), prog->DIRRI.begin() + 5);
  EXPECT_EQ(library, (std::vector<std::string>{"OLD", "OLD2", "HAND", "TMBM0", "TMBP38"}));
  EXPECT_NE(printed.find("3 TMBM0"), std::string::npos) << printed;
  EXPECT_NE(printed.find("4 TMBP38"), std::string::npos) << printed;
}

TEST_F(ImportTest, ASongPlaysTheImportedSounds) {
  write_file("gm.op2", op2_fixture());
  std::string printed;
  ASSERT_EQ(import({drive_path("gm.op2")}, printed), 0);
  make_program();
  prog->LOADER2();
  prog->NOLLAUS();
  prog->VIVE = 0;
  prog->PALET[2] = 0;
  prog->MUTOS[1][1][1] = 1;  // FM channel 1: the piano, sound 1
  prog->MUTOS[1][2][1] = 3;  // FM channel 2: the crash, sound 3
  prog->N[0][17] = 1;        // row 0 changes to table 1
  prog->N[0][18] = 1;
  prog->N[0][1] = 60;
  fm.writes.clear();
  ASSERT_TRUE(run([&] { prog->PLAY(); }));
  auto wrote = [&](uint8_t reg, uint8_t value) {
    return std::find(fm.writes.begin(), fm.writes.end(), test::FmWrite{0, reg, value}) != fm.writes.end();
  };
  const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  for (int k = 0; k < 11; ++k) {
    EXPECT_TRUE(wrote(regs[k], kOp2Piano[static_cast<size_t>(k)])) << "channel 1 register " << int(regs[k]);
    const uint8_t ch2 = static_cast<uint8_t>(k == 10 ? 0xC1 : regs[k] + 1);
    EXPECT_TRUE(wrote(ch2, kOp2Crash[static_cast<size_t>(k)])) << "channel 2 register " << int(ch2);
  }
  EXPECT_TRUE(wrote(0xB0, 0x31)) << "the note keyed on channel 1";
}

TEST_F(ImportTest, BadFilesWriteNothing) {
  Bytes short_ibk = ibk_fixture();
  short_ibk.resize(1000);
  Bytes bad_bnk = bnk_fixture();
  bad_bnk[28] = 200;  // the first name points at record 200
  Bytes header_bnk = bnk_fixture();
  header_bnk[12] = 4;  // the name list starts inside the header
  Bytes version0_wopl = wopl_fixture();
  version0_wopl[11] = version0_wopl[12] = 0;
  struct Case {
    std::string file;
    Bytes bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"short.ibk", short_ibk, "the bank ends before its 128 instruments and names"},
      {"notes.txt", {'h', 'i'}, "not an instrument file of a known kind"},
      {"odd.tmb", Bytes(100, 1), "a timbre bank is 3328 bytes long"},
      {"full.tmb", Bytes(256 * 13, 1), "257 more would pass the 255 that a listing takes"},
      {"bad.bnk", bad_bnk, "instrument 1 points past the end of the bank"},
      {"wrong.op2", Bytes(20, '#'), "no OP2 signature"},
      {"empty.wopl", Bytes{'W', 'O', 'P', 'L', '3', '-', 'B', 'A', 'N', 'K', 0, 2, 0, 0, 0, 0, 0, 0, 0},
       "holds no instruments"},
      {"header.bnk", header_bnk, "the name list starts inside the header"},
      {"zero.wopl", version0_wopl, "WOPL version 0 is none of the known versions 1 to 3"},
  };
  const std::vector<std::string> before = sound_files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    write_file(c.file, c.bytes);
    write_file("good.sbi", sbi_fixture());
    ::testing::internal::CaptureStderr();
    std::string printed;
    EXPECT_EQ(import({drive_path("good.sbi"), drive_path(c.file)}, printed), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.error), std::string::npos);
    EXPECT_EQ(sound_files(), before);
  }
}

// A file larger than any bank of its kind is refused by its size before a
// byte of it is read (the files here are sparse: they take no disk).
TEST_F(ImportTest, AFileLargerThanAnyBankIsRefusedUnread) {
  const std::vector<std::string> before = sound_files();
  for (const char* name : {"huge.sbi", "huge.ibk", "huge.bnk", "huge.op2", "huge.tmb", "huge.wopl"}) {
    SCOPED_TRACE(name);
    write_file(name, {});
    fs::resize_file(drive_path(name), exchange::kLongestBankBytes + 1);
    ::testing::internal::CaptureStderr();
    std::string printed;
    EXPECT_EQ(import({drive_path(name)}, printed), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::to_string(exchange::kLongestBankBytes + 1) + " bytes, more than any instrument bank"),
              std::string::npos)
        << said;
    EXPECT_EQ(sound_files(), before);
  }
}

// A disk that fills during the import (here a file-size limit, which
// fails a write as a full disk does) leaves no empty or partial sound
// file and no temporary: the sound folder is as it was.
TEST_F(ImportTest, AWriteThatFailsLeavesNoEmptyFile) {
  write_file("bank.ibk", ibk_fixture());
  const std::vector<std::string> before = sound_files();
  struct rlimit old_limit {};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  const struct rlimit tiny = {48, old_limit.rlim_max};  // below a sound file's 52 bytes
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &tiny);
  ::testing::internal::CaptureStderr();
  std::string printed;
  const int code = import({drive_path("bank.ibk")}, printed);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said.rfind("sambrelovintrax: cannot write ", 0), 0u) << said;  // cut at the limit too
  EXPECT_EQ(sound_files(), before);
}

}  // namespace
