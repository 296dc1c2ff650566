// Playing live on the virtual clock: switch and solo keys while a song
// plays, a looped entry, and a MIDI keyboard playing along (and recording).
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "tests/harness.h"

namespace {

constexpr double kRowMs = 176;  // speed 80 with no offset
constexpr uint8_t kCtrlL = 12;
constexpr int kMidiTrack = 10;  // on MIDI channel 10
constexpr int kMarkTrack = 16;  // MIDI channel 16: a note naming the row's line

class LivePlayTest : public test::ProgramTest {
 protected:
  void SetUp() override { start(ProgramOptions{}); }

  void start(ProgramOptions options) {
    options.play_live = true;
    make_program(std::move(options));
    prog->NOLLAUS();
    prog->VIVE = 0;
    prog->PALET[2] = 0;  // page 1, then END
    // Notes on every row of FM tracks 1..4 and MIDI track 10, and a line marker.
    for (int line = 0; line < 16; ++line) {
      for (int t = 1; t <= 4; ++t) prog->N[line][t] = static_cast<uint8_t>(60 + t + (line % 2));
      prog->N[line][kMidiTrack] = static_cast<uint8_t>(50 + line % 3);
      prog->N[line][kMarkTrack] = static_cast<uint8_t>(24 + line);
    }
    fm.writes.clear();
    midi.bytes.clear();
    midi.times_ms.clear();
  }

  void play() {
    start_ms = host.now_ms();
    ASSERT_TRUE(run([&] { prog->PLAY(); }));
  }
  void at(double ms, test::ScriptHost::Step s) { host.at(host.now_ms() + ms, std::move(s)); }
  void press_at(double ms, uint8_t scan) {
    at(ms, [scan](pc::Pc& p) { p.keyboard.push_extended(scan); });
  }
  void key_at(double ms, uint8_t ch) {
    at(ms, [ch](pc::Pc& p) { p.keyboard.push_char(ch); });
  }
  void played_at(double ms, uint8_t note, bool on) {
    at(ms, [note, on](pc::Pc& p) { p.note_input.play(note, on); });
  }

  // Key-ons and key-offs of FM channel ch, with their times from the start.
  struct Key {
    double time_ms;
    bool on;
  };
  std::vector<Key> fm_keys(int ch) const {
    std::vector<Key> keys;
    for (const test::FmWrite& w : fm.writes)
      if (w.reg == 0xB0 + ch - 1) keys.push_back({w.time_ms - start_ms, (w.value & 0x20) != 0});
    return keys;
  }
  // MIDI messages of a status byte, with their times from the start.
  struct Message {
    uint8_t data1;
    double time_ms;
  };
  std::vector<Message> midi_messages(uint8_t status) const {
    std::vector<Message> out;
    for (size_t i = 0; i + 2 < midi.bytes.size(); i += 3)
      if (midi.bytes[i] == status) out.push_back({midi.bytes[i + 1], midi.times_ms[i] - start_ms});
    return out;
  }
  // Where each row began, by its line marker.
  std::vector<double> row_starts() const {
    std::vector<double> starts;
    for (const Message& m : midi_messages(0x90 + kMarkTrack - 1)) starts.push_back(m.time_ms);
    return starts;
  }
  std::vector<uint8_t> switches() const {
    std::vector<uint8_t> on;
    for (int t = 1; t <= 16; ++t) on.push_back(prog->ONOFF[t]);
    return on;
  }
  // The header's switch block of a track: on or off, as it is drawn.
  bool block_shows_on(int track) const { return attr(11 + 4 * (track - 1), 4) == 0x19; }

  double start_ms = 0;
};

// A switch key seen after row 3 turns track 2 off at once and keeps its
// notes from sounding; the key again lets it sound from its next note.
TEST_F(LivePlayTest, ASwitchKeyEndsTheTracksNoteAndTheNextOneBringsItBack) {
  press_at(3 * kRowMs + 50, key::kF1 + 1);
  bool shown_off = true;
  at(5 * kRowMs + 50, [&](pc::Pc&) { shown_off = !block_shows_on(2); });
  press_at(8 * kRowMs + 50, key::kF1 + 1);
  play();
  const std::vector<Key> keys = fm_keys(2);
  const double off_at = 4 * kRowMs;  // the end of row 3, when the key is read
  bool ended = false;
  for (const Key& k : keys) {
    if (k.time_ms >= off_at && k.time_ms < off_at + kRowMs && !k.on) ended = true;
    if (k.time_ms >= off_at && k.time_ms < 9 * kRowMs) {
      EXPECT_FALSE(k.on) << "key-on at " << k.time_ms;
    }
  }
  EXPECT_TRUE(ended) << "no key-off within the row after the key";
  EXPECT_TRUE(shown_off);
  int ons_after = 0;
  for (const Key& k : keys) ons_after += k.on && k.time_ms >= 9 * kRowMs;
  EXPECT_EQ(ons_after, 7) << "rows 9..15 sound again";
  // The other tracks played on.
  int track1_ons = 0;
  for (const Key& k : fm_keys(1)) track1_ons += k.on;
  EXPECT_EQ(track1_ons, 16);
  EXPECT_TRUE(block_shows_on(2));
}

// A MIDI track switched off gets its note-off at once and no note-on after.
TEST_F(LivePlayTest, AMidiTrackSwitchedOffIsSilentAtOnce) {
  press_at(2 * kRowMs + 30, key::kF1 + kMidiTrack - 1);
  play();
  bool off_in_time = false;
  for (const Message& m : midi_messages(0x80 + kMidiTrack - 1))
    off_in_time = off_in_time || (m.time_ms >= 3 * kRowMs && m.time_ms < 3 * kRowMs + 1);
  EXPECT_TRUE(off_in_time);
  for (const Message& m : midi_messages(0x90 + kMidiTrack - 1)) EXPECT_LT(m.time_ms, 3 * kRowMs);
}

// Solo, solo moved, solo again: the switches are back exactly as they were,
// a track that was off included; S and a switch key solo as well.
TEST_F(LivePlayTest, SoloAndSoloAgainPutTheSwitchesBack) {
  prog->ONOFF[6] = 0;
  const std::vector<uint8_t> before = switches();
  std::vector<uint8_t> during, moved;
  press_at(1 * kRowMs + 20, key::kCtrlF1 + 2);  // solo track 3
  at(2 * kRowMs + 20, [&](pc::Pc&) { during = switches(); });
  press_at(3 * kRowMs + 20, key::kAltF1 + 1);  // solo track 12
  at(4 * kRowMs + 20, [&](pc::Pc&) { moved = switches(); });
  press_at(5 * kRowMs + 20, key::kAltF1 + 1);  // back
  std::vector<uint8_t> back;
  at(6 * kRowMs + 20, [&](pc::Pc&) { back = switches(); });
  key_at(7 * kRowMs + 20, 's');
  press_at(7 * kRowMs + 30, key::kF1 + 3);  // S, F4: solo track 4
  std::vector<uint8_t> second_form;
  bool header_matches = true;
  at(8 * kRowMs + 20, [&](pc::Pc&) {
    second_form = switches();
    for (int t = 1; t <= 16; ++t) header_matches = header_matches && block_shows_on(t) == (prog->ONOFF[t] == 1);
  });
  play();
  std::vector<uint8_t> only3(16, 0), only12(16, 0), only4(16, 0);
  only3[2] = only12[11] = only4[3] = 1;
  EXPECT_EQ(during, only3);
  EXPECT_EQ(moved, only12);
  EXPECT_EQ(back, before);
  EXPECT_EQ(second_form, only4);
  EXPECT_TRUE(header_matches);
}

// Ctrl-L holds the entry being played: eight passes of page 1, every row a
// row delay after the one before, the loop point too; Ctrl-L again lets the
// play go on to page 2. "Loop" stands on the window's frame meanwhile.
TEST_F(LivePlayTest, ALoopedEntryRepeatsWithoutAGap) {
  prog->PALET[2] = 2;
  prog->PALET[3] = 0;
  for (int line = 0; line < 16; ++line) prog->N[16 + line][kMarkTrack] = static_cast<uint8_t>(24 + line);
  key_at(2 * kRowMs + 40, kCtrlL);
  std::string frame;
  at(20 * kRowMs, [&](pc::Pc& p) { frame = p.screen.row_text(21); });
  key_at((7 * 16 + 5) * kRowMs + 40, kCtrlL);  // in the eighth pass
  play();
  const std::vector<double> starts = row_starts();
  ASSERT_EQ(starts.size(), 8u * 16 + 16) << "eight passes of page 1, then page 2";
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_DOUBLE_EQ(starts[i] - starts[i - 1], kRowMs) << "row " << i;
  EXPECT_NE(frame.find(" Loop "), std::string::npos) << frame;
}

// A MIDI keyboard note sounds at once, in the middle of a row delay, on the
// cursor's track: its FM channel, or its MIDI channel; its note-off ends it.
TEST_F(LivePlayTest, PlayedNotesSoundAtOnceOnTheCursorsTrack) {
  prog->X1 = 5;  // FM channel 5, which the song leaves silent
  played_at(2 * kRowMs + 60, 72, true);
  played_at(4 * kRowMs + 30, 72, false);
  play();
  // The song's empty cells key the channel off on every row; the played
  // note's key-on and its key-off come between.
  std::vector<Key> keys;
  for (const Key& k : fm_keys(5))
    if (k.on || (k.time_ms != 0 && std::fmod(k.time_ms, kRowMs) != 0)) keys.push_back(k);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].on);
  EXPECT_DOUBLE_EQ(keys[0].time_ms, 2 * kRowMs + 60);
  EXPECT_FALSE(keys[1].on);
  EXPECT_DOUBLE_EQ(keys[1].time_ms, 4 * kRowMs + 30);
  // The row delays were not stretched by the note.
  const std::vector<double> starts = row_starts();
  ASSERT_EQ(starts.size(), 16u);
  for (size_t i = 1; i < starts.size(); ++i)
    EXPECT_DOUBLE_EQ(starts[i] - starts[i - 1], kRowMs) << i << " at " << starts[i];
}

TEST_F(LivePlayTest, PlayedNotesGoToAMidiTracksChannel) {
  prog->X1 = 11;  // MIDI channel 11
  played_at(1 * kRowMs + 10, 64, true);
  played_at(1 * kRowMs + 90, 64, false);
  play();
  const std::vector<Message> ons = midi_messages(0x9A), offs = midi_messages(0x8A);
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].data1, 64);
  EXPECT_DOUBLE_EQ(ons[0].time_ms, 1 * kRowMs + 10);
  bool ended = false;
  for (const Message& m : offs) ended = ended || (m.data1 == 64 && m.time_ms == 1 * kRowMs + 90);
  EXPECT_TRUE(ended);
}

// Recording, each note-on lands in the row that was sounding when it came,
// on the cursor's track, and the song's other cells stay as they were.
TEST_F(LivePlayTest, RecordingWritesNotesIntoTheRowsSounding) {
  ProgramOptions options;
  options.record_live = true;
  start(options);
  prog->X1 = 7;
  const std::vector<std::pair<int, uint8_t>> takes = {{1, 60}, {4, 65}, {4, 67}, {9, 48}, {15, 84}};
  double offset = 5;
  for (const auto& [row, note] : takes) {
    played_at(row * kRowMs + offset, note, true);
    played_at(row * kRowMs + offset + 20, note, false);
    offset += 23;
  }
  std::string foot;
  at(10 * kRowMs + 5, [&](pc::Pc& p) { foot = p.screen.row_text(25); });
  play();
  std::set<int> recorded;
  for (const auto& [row, note] : takes) recorded.insert(row);
  EXPECT_EQ(prog->N[1][7], 60);
  EXPECT_EQ(prog->N[4][7], 67) << "the later of two notes in a row";
  EXPECT_EQ(prog->N[9][7], 48);
  EXPECT_EQ(prog->N[15][7], 84);
  for (int row = 0; row < 16; ++row)
    if (!recorded.count(row)) {
      EXPECT_EQ(prog->N[row][7], 254) << row;
    }
  EXPECT_TRUE(prog->recorded_live);
  EXPECT_NE(foot.find(" Rec C 2 "), std::string::npos) << foot;  // row 9's note, 48
}

// Without the live option the keys are dropped and the keyboard stays out.
TEST_F(LivePlayTest, WithoutTheOptionKeysAreDiscardedWhilePlaying) {
  make_program();
  prog->NOLLAUS();
  prog->VIVE = 0;
  prog->PALET[2] = 0;
  for (int line = 0; line < 16; ++line) prog->N[line][2] = 62;
  fm.writes.clear();
  press_at(3 * kRowMs + 50, key::kF1 + 1);
  played_at(2 * kRowMs, 72, true);
  play();
  int ons = 0;
  for (const Key& k : fm_keys(2)) ons += k.on;
  EXPECT_EQ(ons, 16);
  EXPECT_EQ(prog->ONOFF[2], 1);
  EXPECT_FALSE(pc.note_input.played_waiting());
}

}  // namespace
