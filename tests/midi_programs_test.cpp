// MIDI instruments of the song: the block after the song file's fields,
// the Ctrl-P screen that sets them, and the bytes the player, the loader and
// the screen's test note send.
#include <vector>

#include "formats/general_midi.h"
#include "formats/song_image.h"
#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t kCtrlP = 16;

using Bytes = std::vector<uint8_t>;

class MidiProgramsTest : public ProgramTest {
 protected:
  MidiProgramsTest() {
    prog->LOADER2();
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->start_song_history();
    midi.bytes.clear();
  }
  // The command loop over the keys scripted so far, until it waits.
  void loop() {
    run([&] {
      while (prog->command_pass()) {
      }
    });
  }
  // The bass and the strings of the example song.
  void set_bass_and_strings() {
    prog->midi_program[11] = 33;
    prog->midi_program[12] = 49;
  }
  Bytes image() const { return song_image::encode(*prog, *prog); }
  // Channel line c of the screen: columns 13..67 of row 4 + c.
  std::string line(int channel) const { return text(13, 4 + channel, 55); }
};

// Bank select, then program change, for each channel that has anything.
const Bytes kBassAndStringsSent = {0xBA, 0x00, 0x00, 0xCA, 32, 0xBB, 0x00, 0x00, 0xCB, 48};

TEST_F(MidiProgramsTest, SongWithoutInstrumentsIsWrittenAsBefore) {
  const Bytes plain = image();
  EXPECT_EQ(plain.size(), song_image::file_size(song_image::pages_to_write(*prog)));
  set_bass_and_strings();
  const Bytes with_block = image();
  ASSERT_EQ(with_block.size(), plain.size() + song_image::kMidiBlockBytes);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), with_block.begin())) << "the fields are untouched";
  const Bytes block(with_block.begin() + static_cast<long>(plain.size()), with_block.end());
  Bytes expected = {'G', 'M', 'P', 'R', 32, 0};
  for (int c = 1; c <= 32; ++c) expected.push_back(c == 11 ? 33 : c == 12 ? 49 : 0);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(song_image::surplus_bytes(with_block), 0u) << "the block is no padding";
}

TEST_F(MidiProgramsTest, BlockLoadsBackAndWhatIsNoBlockIsPadding) {
  set_bass_and_strings();
  prog->midi_drums[5] = 1;
  const Bytes file = image();
  auto song = std::make_unique<SongState>();
  auto sound = std::make_unique<SoundState>();
  song->midi_program[3] = 7;
  ASSERT_EQ(song_image::decode(file, *song, *sound), song_image::Status::kOk);
  EXPECT_EQ(song->midi_program, prog->midi_program);
  EXPECT_EQ(song->midi_drums, prog->midi_drums);

  // A damaged block (a program above 128, a wrong length, a cut tail), or
  // padding: the song loads without instruments, the bytes are padding.
  const size_t at = file.size() - song_image::kMidiBlockBytes;
  struct Case {
    const char* what;
    size_t offset;  // from the block's start
    uint8_t value;
    size_t cut;  // bytes cut from the end
  };
  const Case cases[] = {{"program 129", 6, 129, 0},
                        {"length 31", 4, 31, 0},
                        {"drum mark 2", 22, 2, 0},
                        {"cut short", 0, 'G', 1},
                        {"other tag", 0, 0x1A, 0}};
  for (const Case& c : cases) {
    Bytes damaged = file;
    damaged[at + c.offset] = c.value;
    damaged.resize(damaged.size() - c.cut);
    song->midi_program[11] = 1;
    ASSERT_EQ(song_image::decode(damaged, *song, *sound), song_image::Status::kOk) << c.what;
    EXPECT_EQ(song->midi_program[11], 0) << c.what;
    EXPECT_EQ(song_image::surplus_bytes(damaged), damaged.size() - at) << c.what;
  }
  // A block that sets nothing is none either: no song is written with it.
  Bytes empty(file.begin(), file.begin() + static_cast<long>(at));
  const Bytes none = song_image::midi_block({});
  empty.insert(empty.end(), none.begin(), none.end());
  EXPECT_FALSE(song_image::find_midi_block(empty));
  EXPECT_EQ(song_image::surplus_bytes(empty), none.size());
}

TEST_F(MidiProgramsTest, AltLAndAltWKeepTheBlockByteForByte) {
  set_bass_and_strings();
  prog->midi_drums[3] = 1;
  const Bytes file = image();
  write_file("editor/songdata/BASS.sod", file);
  prog->NOLLAUS();
  press(key::kAltL);
  key(key::kEnter);
  loop();
  EXPECT_EQ(prog->NAME, "BASS");
  EXPECT_EQ(prog->midi_program[11], 33);
  // The load sends the instruments: drums on 3 (kit none is kit 1), then
  // the bass and the strings.
  Bytes sent = {0xB2, 0x00, 0x78, 0xC2, 0};
  sent.insert(sent.end(), kBassAndStringsSent.begin(), kBassAndStringsSent.end());
  EXPECT_EQ(midi.bytes, sent);
  EXPECT_FALSE(prog->song_needs_rescue());
  press(key::kAltW);
  loop();
  EXPECT_EQ(read_file("editor/songdata/BASS.sod"), file);
  EXPECT_EQ(read_file("editor/songdata/BASS.bak"), file);
}

TEST_F(MidiProgramsTest, PlayingSendsTheInstrumentsBeforeTheFirstNote) {
  prog->PALET[2] = 0;
  prog->KAMA[1] = 11;
  prog->N[0][1] = 60;
  ASSERT_TRUE(run([&] { prog->PLAY(); }));
  EXPECT_EQ(midi.bytes[0], 0x8A) << "without instruments the track's note-offs come first";
  set_bass_and_strings();
  midi.bytes.clear();
  ASSERT_TRUE(run([&] { prog->PLAY(); }));
  ASSERT_GT(midi.bytes.size(), kBassAndStringsSent.size());
  EXPECT_EQ(Bytes(midi.bytes.begin(), midi.bytes.begin() + static_cast<long>(kBassAndStringsSent.size())),
            kBassAndStringsSent);
  EXPECT_EQ(midi.bytes[kBassAndStringsSent.size()], 0x8A);
}

TEST_F(MidiProgramsTest, ScreenShowsEachChannelsProgramAndName) {
  set_bass_and_strings();
  prog->midi_program[10] = 33;
  key(kCtrlP);
  loop();
  EXPECT_EQ(text(13, 3, 55), Console::padded("                    MIDI programs", 55));
  EXPECT_EQ(text(13, 4, 32), " Channel   Program    Instrument");
  EXPECT_EQ(line(1), Console::padded("   1         none     nothing is sent", 55));
  EXPECT_EQ(line(11), Console::padded("  11           33     Acoustic Bass", 55));
  EXPECT_EQ(line(12), Console::padded("  12           49     String Ensemble 1", 55));
  EXPECT_EQ(line(10), Console::padded("  10  D        33     Jazz Kit", 55));
  EXPECT_EQ(ch(12, 2), 201) << "in a frame";
  EXPECT_EQ(attr(13, 5), 0x70) << "channel 1 selected: black on light grey";
  EXPECT_EQ(attr(13, 6), 0x1F);
}

TEST_F(MidiProgramsTest, KeysSetProgramsDrumsAndNoneAndOneVisitIsOneStep) {
  key(kCtrlP);
  for (int i = 0; i < 10; ++i) press(key::kDown);
  press(key::kRight);   // channel 11: 1
  press(key::kPgDn);    // 9
  press(key::kPgDn);    // 17
  press(key::kPgDn);    // 25
  press(key::kPgDn);    // 33
  press(key::kDown);    // channel 12
  press(key::kLeft);    // stays none
  press(key::kInsert);  // drums
  for (int i = 0; i < 20; ++i) press(key::kPgDn);
  press(key::kUp);
  press(key::kUp);
  press(key::kRight);
  press(key::kDelete);  // channel 10 back to none
  press(key::kInsert);  // channel 10 plays drums whatever its mark
  key(key::kEsc);
  loop();
  EXPECT_EQ(prog->midi_program[11], 33);
  EXPECT_EQ(prog->midi_program[12], 128) << "held at 128";
  EXPECT_EQ(prog->midi_drums[12], 1);
  EXPECT_EQ(prog->midi_program[10], 0);
  EXPECT_EQ(prog->midi_drums[10], 0);
  EXPECT_TRUE(midi.bytes.empty()) << "keys alone send nothing";
  EXPECT_EQ(prog->song_history.undo_steps(), 1u);
  EXPECT_TRUE(prog->song_needs_rescue());

  key(26);  // Ctrl-Z
  loop();
  EXPECT_EQ(prog->midi_program[11], 0);
  EXPECT_EQ(prog->midi_drums[12], 0);
  EXPECT_EQ(text(48, 23, 23), Console::padded(" Undo: MIDI programs", 23));
}

TEST_F(MidiProgramsTest, EnterPlaysANoteOnTheChannelWithItsInstrument) {
  set_bass_and_strings();
  prog->midi_drums[12] = 1;
  key(kCtrlP);
  for (int i = 0; i < 10; ++i) press(key::kDown);
  key(key::kEnter);
  press(key::kDown);
  key(key::kEnter);
  key(key::kEsc);
  loop();
  const Bytes expected = {0xBA, 0x00, 0x00, 0xCA, 32, 0x9A, 60, 0x40, 0x8A, 60, 0,
                          0xBB, 0x00, 0x78, 0xCB, 48, 0x9B, 38, 0x40, 0x8B, 38, 0};
  EXPECT_EQ(midi.bytes, expected);
  ASSERT_EQ(midi.times_ms.size(), expected.size());
  EXPECT_GE(midi.times_ms[8] - midi.times_ms[5], 500) << "the note is heard a while";
}

TEST(GeneralMidi, ProgramAndKitNames) {
  EXPECT_STREQ(general_midi::program_name(1), "Acoustic Grand Piano");
  EXPECT_STREQ(general_midi::program_name(33), "Acoustic Bass");
  EXPECT_STREQ(general_midi::program_name(49), "String Ensemble 1");
  EXPECT_STREQ(general_midi::program_name(128), "Gunshot");
  EXPECT_STREQ(general_midi::program_name(0), "");
  EXPECT_STREQ(general_midi::drum_kit_name(1), "Standard Kit");
  EXPECT_STREQ(general_midi::drum_kit_name(26), "Analog Kit");
  EXPECT_STREQ(general_midi::drum_kit_name(2), "Drum Kit");
}

}  // namespace
}  // namespace test
