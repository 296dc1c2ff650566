// The song player on the virtual clock: which rows play and when, what
// reaches the MIDI line and the FM chip, what the play window shows, and
// how Esc, the right button, END and RPT end it.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

constexpr uint8_t kPageTrack = 15;  // MIDI channel 15 carries a page marker
constexpr uint8_t kLineTrack = 16;  // MIDI channel 16 carries a line marker
constexpr double kRowMs = 176;      // speed 80 with no offset
constexpr uint8_t kEsc = 27;

struct Message {
  uint8_t status, data1, data2;
  double time_ms;
};

struct PlayedRow {
  int page, line;
  double time_ms;
  bool operator==(const PlayedRow& o) const { return page == o.page && line == o.line && time_ms == o.time_ms; }
};

std::ostream& operator<<(std::ostream& os, const PlayedRow& r) {
  return os << "page " << r.page << " line " << r.line << " at " << r.time_ms;
}

// A MIDI sink that runs a step when a given message passes: a way to act
// in the middle of a row, where no time passes.
class MidiTrigger : public pc::MidiSink {
 public:
  void midi_byte(double, uint8_t byte) override {
    last_.push_back(byte);
    if (last_.size() < 3) return;
    if (watch && last_ == *watch && action) action();
    last_.clear();
  }
  std::optional<std::vector<uint8_t>> watch;
  std::function<void()> action;

 private:
  std::vector<uint8_t> last_;
};

class PlayerTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    prog->VIVE = 0;
    prog->PALET[2] = 0;  // the song is page 1, then END
    fm.writes.clear();
    midi.bytes.clear();
    midi.times_ms.clear();
  }

  // Marks each row of a page with notes naming its page and line.
  void mark(int page, int first_line = 0, int last_line = 15) {
    for (int line = first_line; line <= last_line; ++line) {
      prog->N[row(page, line)][kPageTrack] = static_cast<uint8_t>(24 + page % 100);
      prog->N[row(page, line)][kLineTrack] = static_cast<uint8_t>(24 + line);
    }
  }
  static int row(int page, int line) { return (page - 1) * 16 + line; }

  void play() {
    start_ms = host.now_ms();
    ASSERT_TRUE(run([&] { prog->PLAY(); }));
    end_ms = host.now_ms() - start_ms;
  }
  // A step at a time after the start of playing (the first row starts at 0).
  void at(double ms, test::ScriptHost::Step s) { host.at(host.now_ms() + ms, std::move(s)); }
  void press_esc_at(double ms) {
    at(ms, [](pc::Pc& p) { p.keyboard.push_char(kEsc); });
  }

  std::vector<Message> messages() const {
    std::vector<Message> out;
    for (size_t i = 0; i + 2 < midi.bytes.size(); i += 3)
      out.push_back({midi.bytes[i], midi.bytes[i + 1], midi.bytes[i + 2], midi.times_ms[i] - start_ms});
    return out;
  }
  std::vector<Message> messages_on(uint8_t channel) const {
    std::vector<Message> out;
    for (const Message& m : messages())
      if ((m.status & 0x0F) == channel - 1) out.push_back(m);
    return out;
  }
  // The marked rows in the order they played, with their start times.
  std::vector<PlayedRow> played() const {
    std::vector<PlayedRow> rows;
    int page = 0;
    for (const Message& m : messages()) {
      if (m.status == 0x8F + kPageTrack) page = m.data1 - 24;
      if (m.status == 0x8F + kLineTrack) rows.push_back({page == 25 ? 125 : page, m.data1 - 24, m.time_ms});
    }
    return rows;
  }
  static std::vector<PlayedRow> rows_of(int page, int first, int last, double start_ms, double row_ms = kRowMs) {
    std::vector<PlayedRow> rows;
    for (int line = first; line <= last; ++line) rows.push_back({page, line, start_ms + (line - first) * row_ms});
    return rows;
  }
  static void append(std::vector<PlayedRow>& to, const std::vector<PlayedRow>& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
  }
  std::vector<test::FmWrite> fm_writes_between(double from_ms, double to_ms) const {
    std::vector<test::FmWrite> out;
    for (const test::FmWrite& w : fm.writes)
      if (w.time_ms - start_ms >= from_ms && w.time_ms - start_ms < to_ms) out.push_back(w);
    return out;
  }

  // The writes to FM channel ch's frequency and key registers in the row at row_ms.
  std::vector<test::FmWrite> channel_writes(int ch, double row_ms) const {
    std::vector<test::FmWrite> out;
    for (const test::FmWrite& w : fm_writes_between(row_ms, row_ms + 1))
      if (w.reg == 0xA0 + ch - 1 || w.reg == 0xB0 + ch - 1) out.push_back(w);
    return out;
  }

  double start_ms = 0;
  double end_ms = 0;
};

TEST_F(PlayerTest, PagesThenEndThenTheClosingRowsUnseen) {
  prog->PALET[2] = 2;
  prog->PALET[3] = 0;
  mark(1);
  mark(2);
  mark(125, 13, 15);
  std::string shown;
  at(20 * kRowMs + 10, [&](pc::Pc& p) { shown = p.screen.row_text(24); });
  play();

  std::vector<PlayedRow> expected = rows_of(1, 0, 15, 0);
  append(expected, rows_of(2, 0, 15, 16 * kRowMs));
  append(expected, rows_of(125, 13, 15, 32 * kRowMs));
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(end_ms, 35 * kRowMs) << "each row lasts its row delay";
  // Page 2, line 4 (row 20) on the window's bottom line while it sounds.
  std::string line = " ";
  for (int t = 1; t <= 14; ++t) line += "  - ";
  line += " D 0 E 0  20";
  EXPECT_EQ(shown.substr(7, line.size()), line);
  EXPECT_EQ(attr(8, 24), 0x1E) << "yellow on blue";
  EXPECT_EQ(text(8, 24, 72), std::string(72, ' ')) << "the closing rows scroll in empty lines";
  EXPECT_EQ(text(8, 22, 72), std::string(72, ' '));
  EXPECT_EQ(prog->PLAYLASKURI, 0);
  EXPECT_EQ(prog->X1, 1);
  EXPECT_EQ(text(7, 21, 2), "\xC9\xCD") << "the play window's frame";
}

TEST_F(PlayerTest, RepeatPlaysThePageUntilEsc) {
  prog->PALET[1] = 3;
  prog->PALET[2] = 126;
  mark(3);
  mark(125, 13, 15);
  press_esc_at(39 * kRowMs + 50);  // in the delay of the third pass's line 7
  play();

  std::vector<PlayedRow> expected = rows_of(3, 0, 15, 0);
  append(expected, rows_of(3, 0, 15, 16 * kRowMs));
  append(expected, rows_of(3, 0, 7, 32 * kRowMs));
  // Line 13 of the stop entry at once and without its delay, then 14, 15.
  append(expected, {{125, 13, 40 * kRowMs}, {125, 14, 40 * kRowMs}, {125, 15, 41 * kRowMs}});
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(end_ms, 42 * kRowMs);
}

TEST_F(PlayerTest, EscSkipsTheRestOfThePageAndEscAgainEndsAfterOneClosingRow) {
  prog->PALET[2] = 2;
  for (int k = 2; k <= 6; ++k) prog->PALET[k] = static_cast<int8_t>(k);
  prog->PALET[7] = 0;
  mark(5);
  mark(125, 13, 15);
  for (bool again : {false, true}) {
    SCOPED_TRACE(again ? "Esc held" : "Esc let go");
    midi.bytes.clear();
    midi.times_ms.clear();
    MidiTrigger trigger;
    // Held down: still down when the first closing row has been played.
    if (again) {
      trigger.watch = std::vector<uint8_t>{0x8F + kLineTrack, 24 + 13, 0x40};
      trigger.action = [&] { pc.keyboard.push_char(kEsc); };
    }
    pc.dsp.add_sink(&trigger);
    const double esc_row_start = (4 * 16 + 3) * kRowMs;  // page 5, line 3
    press_esc_at(esc_row_start + 100);
    play();
    pc.dsp.remove_sink(&trigger);

    std::vector<PlayedRow> expected = rows_of(5, 0, 3, 4 * 16 * kRowMs);
    const double stop = esc_row_start + kRowMs;
    if (again) {
      append(expected, {{125, 13, stop}});
      EXPECT_EQ(end_ms, stop);
    } else {
      append(expected, {{125, 13, stop}, {125, 14, stop}, {125, 15, stop + kRowMs}});
      EXPECT_EQ(end_ms, stop + 2 * kRowMs);
    }
    EXPECT_EQ(played(), expected);
  }
}

TEST_F(PlayerTest, EscInTheStopEntryEndsAtOnce) {
  mark(1);
  mark(125, 13, 15);
  press_esc_at(17 * kRowMs + 50);  // in the delay of closing line 14
  play();
  std::vector<PlayedRow> expected = rows_of(1, 0, 15, 0);
  append(expected, rows_of(125, 13, 14, 16 * kRowMs));
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(end_ms, 18 * kRowMs);
}

TEST_F(PlayerTest, RightButtonHeldAtAnEntrysEndStopsWithDelayedClosingRows) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  prog->PALET[2] = 2;
  prog->PALET[3] = 3;
  prog->PALET[4] = 0;
  mark(1);
  mark(2);
  mark(125, 13, 15);
  // Held and let go within entry 1: not seen. Held at the end of entry 2.
  at(3 * kRowMs, [](pc::Pc& p) { p.mouse.host_buttons(false, true); });
  at(5 * kRowMs, [](pc::Pc& p) { p.mouse.host_buttons(false, false); });
  at(31 * kRowMs, [](pc::Pc& p) { p.mouse.host_buttons(false, true); });
  play();
  std::vector<PlayedRow> expected = rows_of(1, 0, 15, 0);
  append(expected, rows_of(2, 0, 15, 16 * kRowMs));
  append(expected, rows_of(125, 13, 15, 32 * kRowMs));
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(prog->N2, 1);
  EXPECT_EQ(pc.mouse.x(), 64) << "the pointer is parked after every row";
  EXPECT_EQ(pc.mouse.y(), 16);
}

TEST_F(PlayerTest, MidiNoteThenContinueThenNoteOff) {
  prog->KAMA[1] = 3;
  prog->N[0][1] = 60;
  prog->N[1][1] = 255;
  prog->N[2][1] = 254;
  play();
  const std::vector<Message> m = messages_on(3);
  ASSERT_GE(m.size(), 5u);
  // Row 0: the offs of the previous play's notes (none yet: 0), then the note.
  EXPECT_EQ(std::vector<uint8_t>({m[0].status, m[0].data1, m[0].data2}), std::vector<uint8_t>({0x82, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>({m[1].status, m[1].data1, m[1].data2}), std::vector<uint8_t>({0x82, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>({m[2].status, m[2].data1, m[2].data2}), std::vector<uint8_t>({0x92, 60, 0x40}));
  EXPECT_EQ(m[2].time_ms, 0);
  // Row 1 continues: nothing. Row 2: offs for LAST and for X3, both 60.
  EXPECT_EQ(std::vector<uint8_t>({m[3].status, m[3].data1, m[3].data2}), std::vector<uint8_t>({0x82, 60, 0}));
  EXPECT_EQ(std::vector<uint8_t>({m[4].status, m[4].data1, m[4].data2}), std::vector<uint8_t>({0x82, 60, 0}));
  EXPECT_EQ(m[3].time_ms, 2 * kRowMs);
  EXPECT_EQ(m[4].time_ms, 2 * kRowMs);
  EXPECT_EQ(prog->LAST[1], 60);
  EXPECT_EQ(prog->X3[1], 60);
}

// A machine that wakes the player late does not move its rows: the notes
// keep the row delay apart. A stall longer than the PC forgives is heard.
TEST_F(PlayerTest, RowsKeepTheirTimesWhenTheHostWakesLate) {
  mark(1);
  const struct {
    double late_ms;
    double row_ms;  // the rows' spacing on the MIDI line
  } cases[] = {
      {0, kRowMs}, {3, kRowMs}, {pc::Pc::kForgivenLateMs, kRowMs}, {25, kRowMs + 25 - pc::Pc::kForgivenLateMs}};
  for (const auto& c : cases) {
    host.wake_late_ms = c.late_ms;
    midi.bytes.clear();
    midi.times_ms.clear();
    play();
    const std::vector<PlayedRow> rows = played();
    ASSERT_EQ(rows.size(), 16u) << c.late_ms;
    for (size_t i = 1; i < rows.size(); ++i)
      EXPECT_NEAR(rows[i].time_ms - rows[i - 1].time_ms, c.row_ms, 1e-9) << "late by " << c.late_ms << ", row " << i;
  }
}

TEST_F(PlayerTest, SwitchedOffTrackSendsItsNoteOffsButNoNoteOn) {
  prog->KAMA[1] = 3;
  prog->KAMA[2] = 18;  // FM channel 2
  prog->ONOFF[1] = 0;
  prog->ONOFF[2] = 0;
  prog->N[0][1] = 60;
  prog->N[0][2] = 60;
  play();
  for (const Message& m : messages_on(3)) EXPECT_NE(m.status, 0x92);
  EXPECT_FALSE(messages_on(3).empty()) << "note-offs still go out";
  EXPECT_EQ(prog->NUOTTINU[1], 60);
  EXPECT_EQ(prog->LAST[1], 0);
  for (const test::FmWrite& w : fm.writes) {
    if (w.reg == 0xB1) {
      EXPECT_EQ(w.value & 0x20, 0) << "no key-on";
    }
  }
}

TEST_F(PlayerTest, HighNoteBytesReplayTheTrackNoteAndHigherOnesSendNothing) {
  prog->KAMA[1] = 3;
  prog->KAMA[2] = 18;  // FM channel 2
  prog->N[0][1] = 60;
  prog->N[0][2] = 60;
  prog->N[1][1] = 150;
  prog->N[1][2] = 150;
  prog->N[2][1] = 220;
  prog->N[2][2] = 220;
  prog->N[3][1] = 255;  // keep the rest of the page quiet on both tracks
  prog->N[3][2] = 255;
  for (int line = 4; line <= 15; ++line) prog->N[line][1] = prog->N[line][2] = 255;
  play();

  std::vector<Message> row1, row2;
  for (const Message& m : messages_on(3)) {
    if (m.time_ms == kRowMs) row1.push_back(m);
    if (m.time_ms == 2 * kRowMs) row2.push_back(m);
  }
  ASSERT_EQ(row1.size(), 1u) << "no note-offs, one note-on";
  EXPECT_EQ(std::vector<uint8_t>({row1[0].status, row1[0].data1, row1[0].data2}),
            std::vector<uint8_t>({0x92, 60, 0x40}));
  EXPECT_TRUE(row2.empty());
  EXPECT_EQ(prog->NUOTTINU[1], 60);

  // FM: block 4 kept from note 60, frequency byte 150 - 48 - 12 = 90, no key-off.
  EXPECT_EQ(channel_writes(2, kRowMs), std::vector<test::FmWrite>({{0, 0xA1, 90}, {0, 0xB1, 0x31}}));
  EXPECT_TRUE(channel_writes(2, 2 * kRowMs).empty());
}

TEST_F(PlayerTest, TableChangeLoadsVoicesAndSpeedBeforeTheNotes) {
  for (int ch = 1; ch <= 9; ++ch) {
    prog->MUTOS[7][ch][1] = static_cast<uint8_t>(ch + 10);
    for (int k = 37; k <= 47; ++k) prog->LIBRARY[ch + 10][k] = static_cast<uint8_t>(ch * 16 + k - 37);
  }
  prog->MUTOS[7][10][1] = 200;
  prog->N[0][17] = 1;
  prog->N[0][18] = 7;
  prog->N[0][1] = 60;  // FM channel 1
  std::string shown;
  at(10, [&](pc::Pc& p) { shown = p.screen.row_text(24); });
  uint8_t attr_blank = 0, attr_note = 0, attr_index = 0;
  at(20, [&](pc::Pc& p) {
    attr_blank = p.screen.cell(9, 24).attr;
    attr_note = p.screen.cell(10, 24).attr;
    attr_index = p.screen.cell(75, 24).attr;
  });
  play();

  const std::vector<test::FmWrite> row0 = fm_writes_between(0, 1);
  ASSERT_GE(row0.size(), 9u * 12u + 3u);
  // Channel 4's voice: its registers with offset 8, then 0xC3 and 0xBD.
  const uint8_t ch4_regs[] = {0x28, 0x2B, 0x48, 0x4B, 0x68, 0x6B, 0x88, 0x8B, 0xE8, 0xEB, 0xC3};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(row0[36 + k], (test::FmWrite{0, ch4_regs[k], static_cast<uint8_t>(64 + k)}));
  EXPECT_EQ(row0[47], (test::FmWrite{0, 0xBD, 0}));
  // Then the note: key-off, then frequency and key-on of channel 1.
  EXPECT_EQ(row0[108].reg, 0xB0);
  EXPECT_EQ(row0[109], (test::FmWrite{0, 0xA0, 0}));
  EXPECT_EQ(row0[110], (test::FmWrite{0, 0xB0, 0x31}));
  EXPECT_EQ(prog->TABLE, 7);
  EXPECT_EQ(prog->SPEED, 200);
  EXPECT_EQ(prog->X6, 9);
  EXPECT_EQ(prog->G, 19);
  EXPECT_EQ(end_ms, 16 * 56 + 3 * 56) << "speed 200 from the first row on";
  EXPECT_EQ(shown.substr(9, 3), "C 3");
  EXPECT_EQ(attr_blank, 0x1E);
  // White on background 11, which the console shows as cyan (11 mod 8).
  EXPECT_EQ(attr_note, 0x3F) << "from the first note text on";
  EXPECT_EQ(attr_index, 0x3F);
}

TEST_F(PlayerTest, TableChangeBeyondTheTablesIsIgnored) {
  prog->N[0][17] = 1;
  prog->N[0][18] = 150;
  play();
  for (const test::FmWrite& w : fm.writes) EXPECT_NE(w.reg, 0x20) << "no voice loaded";
  EXPECT_EQ(prog->SPEED, 80);
  EXPECT_EQ(prog->TABLE, 1);
}

TEST_F(PlayerTest, RowsOfPage125PlayButAreNotShown) {
  prog->PALET[1] = 125;
  mark(125);
  std::string shown;
  at(5 * kRowMs + 10, [&](pc::Pc& p) { shown = p.screen.row_text(24); });
  play();
  std::vector<PlayedRow> expected = rows_of(125, 0, 15, 0);
  append(expected, rows_of(125, 13, 15, 16 * kRowMs));
  EXPECT_EQ(played(), expected);
  EXPECT_EQ(shown.substr(7, 72), std::string(72, ' '));
}

TEST_F(PlayerTest, AnArrangementThatDoesNotStartWithAPagePlaysOnlyTheClosingRows) {
  mark(125, 13, 15);
  for (int8_t first : {int8_t{0}, int8_t{126}, int8_t{-5}, int8_t{127}}) {
    SCOPED_TRACE(int(first));
    midi.bytes.clear();
    midi.times_ms.clear();
    prog->PALET[1] = first;
    play();
    EXPECT_EQ(played(), rows_of(125, 13, 15, 0));
  }
}

TEST_F(PlayerTest, AnEntryOutsideTheArrangementValuesEndsAsEndDoes) {
  prog->PALET[2] = -3;
  mark(1);
  mark(125, 13, 15);
  play();
  std::vector<PlayedRow> expected = rows_of(1, 0, 15, 0);
  append(expected, rows_of(125, 13, 15, 16 * kRowMs));
  EXPECT_EQ(played(), expected);
}

TEST_F(PlayerTest, OutputZeroSoundsNothing) {
  prog->KAMA[1] = 0;
  prog->KAMA[16] = 26;  // silent, so that no channel-16 note-off (0x8F) goes out
  prog->N[0][1] = 60;
  play();
  ASSERT_FALSE(messages().empty());
  for (const Message& m : messages()) {
    EXPECT_NE(m.status, 0x8F);
    EXPECT_NE(m.status, 0x7F);
  }
}

TEST_F(PlayerTest, NotesLeftSoundingAreTurnedOffWhenPlayingEnds) {
  prog->KAMA[1] = 3;
  prog->N[row(125, 15)][1] = 64;
  prog->N[row(125, 15)][2] = 72;  // FM channel 2
  play();
  const std::vector<Message> m = messages_on(3);
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(std::vector<uint8_t>({m.back().status, m.back().data1, m.back().data2}),
            std::vector<uint8_t>({0x82, 64, 0}));
  EXPECT_EQ(m.back().time_ms, 19 * kRowMs) << "at the end of playing";
  ASSERT_FALSE(fm.writes.empty());
  // FM channel 2 released with its note's block (5) kept.
  EXPECT_EQ(fm.writes.back(), (test::FmWrite{0, 0xB1, 0x15}));

  // With nothing left sounding, each row sends its two offs and no more.
  const size_t before = messages_on(3).size();
  const size_t fm_before = fm.writes.size();
  prog->N[row(125, 15)][1] = 254;
  prog->N[row(125, 15)][2] = 254;
  play();
  EXPECT_EQ(messages_on(3).size() - before, 19u * 2u);
  EXPECT_NE(fm.writes.back(), (test::FmWrite{0, 0xB1, 0x15}));
  EXPECT_GT(fm.writes.size(), fm_before);
}

// The program ending in the middle of a song (a signal, the terminal or
// the window gone, the mouse lost) ends the notes still sounding on its
// way out, as the end of playing does: an outside synthesizer would hold
// them for ever.
TEST_F(PlayerTest, NotesSoundingWhenTheProgramEndsMidSongAreTurnedOff) {
  const std::vector<std::function<void()>> endings = {[] { throw pc::HostStop{15}; }, [] { throw pc::ProgramExit{1}; }};
  for (size_t ending = 0; ending < endings.size(); ++ending) {
    SCOPED_TRACE(ending);
    SetUp();
    prog->KAMA[1] = 3;
    prog->N[row(1, 2)][1] = 64;  // held through the rest of the page
    prog->N[row(1, 2)][2] = 72;  // FM channel 2
    for (int line = 3; line <= 15; ++line) prog->N[row(1, line)][1] = prog->N[row(1, line)][2] = 255;
    at(5.5 * kRowMs, [&](pc::Pc&) { endings[ending](); });
    start_ms = host.now_ms();
    bool ended = false;
    try {
      prog->PLAY();
    } catch (const pc::HostStop&) {
      ended = true;
    } catch (const pc::ProgramExit&) {
      ended = true;
    }
    ASSERT_TRUE(ended);
    const std::vector<Message> m = messages_on(3);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(std::vector<uint8_t>({m.back().status, m.back().data1, m.back().data2}),
              std::vector<uint8_t>({0x82, 64, 0}));
    ASSERT_FALSE(fm.writes.empty());
    EXPECT_EQ(fm.writes.back(), (test::FmWrite{0, 0xB1, 0x15})) << "FM channel 2 released";
    EXPECT_EQ(prog->PLAYLASKURI, 0);
  }
}

// The end-of-play release of an FM note keeps the block and the high
// frequency bits of its key-on, also for the high notes keyed in block 7.
TEST_F(PlayerTest, FmNoteLeftSoundingIsReleasedAtItsOwnPitch) {
  struct Case {
    uint8_t note, key_on, key_off;
  };
  const Case cases[] = {{72, 0x35, 0x15}, {110, 0x3E, 0x1E}, {119, 0x3F, 0x1F}, {120, 0x3F, 0x1F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.note));
    fm.writes.clear();
    prog->N[row(125, 15)][2] = c.note;  // FM channel 2
    play();
    const std::vector<test::FmWrite> keyed = channel_writes(2, 18 * kRowMs);
    ASSERT_EQ(keyed.size(), 3u) << "key-off, frequency, key-on";
    EXPECT_EQ(keyed[2], (test::FmWrite{0, 0xB1, c.key_on}));
    ASSERT_FALSE(fm.writes.empty());
    EXPECT_EQ(fm.writes.back(), (test::FmWrite{0, 0xB1, c.key_off}));
    EXPECT_EQ(fm.writes.back().time_ms - start_ms, 19 * kRowMs) << "at the end of playing";
  }
}

TEST_F(PlayerTest, PlayRunsOnlyWhenNotAlreadyPlaying) {
  prog->PLAYLASKURI = 1;
  prog->N[0][16] = 60;
  play();
  EXPECT_TRUE(midi.bytes.empty());
  EXPECT_EQ(prog->PLAYLASKURI, 0);
  play();
  EXPECT_FALSE(midi.bytes.empty());
}

TEST_F(PlayerTest, PlayFromTheCursorPage) {
  struct Case {
    const char* name;
    std::vector<int8_t> arrangement;  // from entry 1
    int cursor_page;
    std::vector<int> pages_then;  // whole pages played before the closing rows
  };
  const std::vector<Case> cases = {
      {"its first entry", {1, 2, 3, 0}, 3, {3}},
      {"the first of two entries", {4, 2, 4, 1, 0}, 4, {4, 2, 4, 1}},
      {"a page the arrangement never plays", {1, 2, 3, 0, 5}, 5, {5}},
      {"a page after an RPT", {2, 126, 6}, 6, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    midi.bytes.clear();
    midi.times_ms.clear();
    for (size_t k = 0; k < c.arrangement.size(); ++k) prog->PALET[static_cast<int>(k) + 1] = c.arrangement[k];
    for (int page : {1, 2, 3, 4, 5, 6}) mark(page);
    mark(125, 13, 15);
    prog->SIVU = static_cast<int16_t>(c.cursor_page);
    prog->start_at_cursor_page();
    play();
    std::vector<PlayedRow> expected;
    double t = 0;
    for (int page : c.pages_then) {
      append(expected, rows_of(page, 0, 15, t));
      t += 16 * kRowMs;
    }
    append(expected, rows_of(125, 13, 15, t));
    EXPECT_EQ(played(), expected);
    EXPECT_EQ(prog->start_entry, 1) << "the next play starts at entry 1 again";
    EXPECT_EQ(prog->solo_page, 0);
    prog->NOLLAUS();
    prog->VIVE = 0;
  }
}

TEST_F(PlayerTest, ARepeatAfterPlayingFromThePageGoesBackToTheFirstEntry) {
  prog->PALET[1] = 1;
  prog->PALET[2] = 2;
  prog->PALET[3] = 126;
  mark(1);
  mark(2);
  mark(125, 13, 15);
  prog->SIVU = 2;
  prog->start_at_cursor_page();
  press_esc_at(20 * kRowMs + 50);  // in the delay of page 1, line 4, after the repeat
  play();
  std::vector<PlayedRow> expected = rows_of(2, 0, 15, 0);
  append(expected, rows_of(1, 0, 4, 16 * kRowMs));
  append(expected, {{125, 13, 21 * kRowMs}, {125, 14, 21 * kRowMs}, {125, 15, 22 * kRowMs}});
  EXPECT_EQ(played(), expected);
}

}  // namespace
