// The bundled drive and the sound bank generator, on real folders: the
// demo songs load with their sounds and play, and a generated sound folder
// lists in bank order.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/host/host_drive_test.h"

namespace test {
namespace {

std::vector<uint8_t> sound_file(uint8_t first_voice_byte, size_t size = 52) {
  std::vector<uint8_t> bytes(size, 0);
  bytes[0] = 'S', bytes[1] = 'B', bytes[2] = 'I', bytes[3] = 0x1A;
  for (size_t k = 0; k < 11 && 36 + k < size; ++k) bytes[36 + k] = static_cast<uint8_t>(first_voice_byte + k);
  return bytes;
}

class BundledDriveTest : public HostDriveTest {
 protected:
  Program& p() { return *prog; }
  void reset() {
    prog->DAR = "C";
    prog->NOLLAUS();
  }
  // Alt-L, Enter: the first song of the song folder.
  bool load_first() {
    key(13);
    return run([&] {
      prog->PATH = prog->DAR + ":\\editor\\songdata\\";
      prog->RDI = ".sod";
      prog->DISKL();
    });
  }
  // The library as the reset leaves it before its load.
  void load() {
    for (auto& sound : p().LIBRARY) sound.fill(32);
    for (auto& name : p().DIRRI) name.clear();
    p().DAR = "C";
    p().LATAASOUNDI();
  }
  uint8_t voice_byte(int sound, int k) { return p().LIBRARY[static_cast<size_t>(sound)][36 + k]; }
};

// The demo songs of the bundled drive: Alt-L, Enter, Alt-P plays FM and
// MIDI tracks with the sounds their tables name.
TEST_F(BundledDriveTest, DemoSongsLoadWithTheirSoundsAndPlay) {
  pc.drives.map('C', SAMBRE_BUNDLED_DRIVE);  // only read here
  reset();
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->NAME, "DEMO1");
  EXPECT_EQ(prog->N[0][17], 1);
  EXPECT_EQ(prog->N[0][18], 1);
  for (size_t ch = 1; ch <= 9; ++ch)
    for (int k = 1; k <= 11; ++k) EXPECT_EQ(prog->XB[ch][k], prog->LIBRARY[prog->MUTOS[1][ch][1]][36 + k]) << ch;
  EXPECT_NE(prog->MUTOS[2][1][1], prog->MUTOS[1][1][1]);  // the second table changes the lead

  midi.bytes.clear();
  fm.writes.clear();
  ASSERT_TRUE(run([&] { prog->PLAY(); }));
  auto sent = [&](uint8_t status) { return std::count(midi.bytes.begin(), midi.bytes.end(), status); };
  EXPECT_GT(sent(0x99), 50);  // drums on channel 10
  EXPECT_GT(sent(0x90), 20);  // piano on channel 1
  const auto key_ons = std::count_if(fm.writes.begin(), fm.writes.end(), [](const FmWrite& w) {
    return w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20) != 0;
  });
  EXPECT_GT(key_ons, 100);

  press(key::kDown);
  ASSERT_TRUE(load_first());
  EXPECT_EQ(prog->NAME, "DEMO2");
  const int8_t* end = std::find(&prog->PALET[1], &prog->PALET[200], 126);
  EXPECT_NE(end, &prog->PALET[200]);  // an arrangement that repeats
  EXPECT_GE(prog->LOPPU, 3);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> bank_source() {
  std::ifstream in(std::string(SAMBRE_SOURCE_DIR) + "/tools/sound_bank.txt");
  std::vector<std::pair<std::string, std::vector<uint8_t>>> bank;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, hex;
    words >> name;
    std::vector<uint8_t> voice;
    while (words >> hex) voice.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
    bank.emplace_back(name, voice);
  }
  return bank;
}

// The sound numbers of a folder made by the bank generator are the bank's
// line order, for the .bn0 library and the .sbi names alike, on every run.
class SoundBankFolderTest : public BundledDriveTest {
 protected:
  void generate() {
    const auto tool = std::filesystem::path(SAMBRE_BINARY).parent_path() / "make_sound_bank";
    const std::string command =
        tool.string() + " " SAMBRE_SOURCE_DIR "/tools/sound_bank.txt " + drive_path("editor/sound").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void expect_bank_order() {
    const auto bank = bank_source();
    load();
    ASSERT_EQ(p().COUNT, static_cast<int>(bank.size()));
    for (size_t i = 0; i < bank.size(); ++i) {
      EXPECT_EQ(p().DIRRI[i], bank[i].first);
      for (int k = 1; k <= 11; ++k) EXPECT_EQ(voice_byte(static_cast<int>(i), k), bank[i].second[k - 1]) << i;
    }
    p().PATH = "C:\\editor\\sound\\";
    p().RDI = ".sbi";
    p().DIRRILENKKI();
    for (size_t i = 0; i < bank.size(); ++i) EXPECT_EQ(p().DIRRI[i], bank[i].first);
  }
};

TEST_F(SoundBankFolderTest, GeneratedFolderListsInBankOrderAgainAndAgain) {
  write_file("editor/sound/ZZZ.bn0", sound_file(0x01));  // an older sound goes
  generate();
  expect_bank_order();
  generate();
  expect_bank_order();
}

TEST_F(SoundBankFolderTest, BundledDriveHoldsTheBank) {
  pc.drives.map('C', SAMBRE_BUNDLED_DRIVE);
  make_program();
  expect_bank_order();
}

}  // namespace
}  // namespace test
