// The pattern editor's keys: cursor movement and its wraps, the codes after
// the prompt, note entry, track switches, table changes, commands and help.
#include <vector>

#include "tests/harness.h"

namespace test {
namespace {

struct Key {
  bool extended;
  uint8_t code;
};
Key plain(uint8_t c) { return {false, c}; }
Key ext(uint8_t c) { return {true, c}; }

class EditorKeysTest : public ProgramTest {
 protected:
  EditorKeysTest() { reset(); }
  void reset() {
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->INITIALIZE();
  }
  void keys(const std::vector<Key>& ks) {
    for (const Key& k : ks) k.extended ? press(k.code) : key(k.code);
  }
  // Runs the editor on the scripted keys; true if it went back to the
  // command loop, false if it is still waiting for a key.
  bool edit() {
    return run([&] { prog->EDIT1(); });
  }
  void place(int page, int line, int track) {
    prog->SIVU = static_cast<int16_t>(page);
    prog->Y1 = static_cast<int16_t>(line);
    prog->X1 = static_cast<uint8_t>(track);
  }
  int cursor_row() const { return (prog->SIVU - 1) * 16 + prog->Y1; }
};

TEST_F(EditorKeysTest, CursorKeysAndTheirWraps) {
  struct Case {
    const char* name;
    int page, line, track;
    std::vector<Key> keys;
    int want_page, want_line, want_track;
  };
  const std::vector<Case> cases = {
      {"Home", 57, 9, 12, {ext(key::kHome)}, 1, 0, 1},
      {"Down", 5, 7, 3, {ext(key::kDown)}, 5, 8, 3},
      {"Down to the next page", 3, 15, 3, {ext(key::kDown)}, 4, 0, 3},
      {"Down from 124 to 125", 124, 15, 3, {ext(key::kDown)}, 125, 0, 3},
      {"Down on the last line of 125", 125, 15, 3, {ext(key::kDown)}, 125, 0, 3},
      {"Up to the page before", 3, 0, 3, {ext(key::kUp)}, 2, 15, 3},
      {"Up from page 1", 1, 0, 3, {ext(key::kUp)}, 125, 15, 3},
      {"PgDn", 7, 6, 2, {ext(key::kPgDn)}, 8, 6, 2},
      {"PgDn on 125", 125, 6, 2, {ext(key::kPgDn)}, 1, 6, 2},
      {"PgUp on 1", 1, 6, 2, {ext(key::kPgUp)}, 125, 6, 2},
      {"Left on track 1", 4, 4, 1, {ext(key::kLeft)}, 4, 4, 16},
      {"Right on track 16", 4, 4, 16, {ext(key::kRight)}, 4, 4, 1},
      {"Right", 4, 4, 5, {ext(key::kRight)}, 4, 4, 6},
      {"Alt-F1 acts as Up", 4, 4, 5, {ext(104)}, 4, 3, 5},
      {"p after the prompt moves down", 4, 4, 5, {plain('x'), plain('p')}, 4, 5, 5},
      {"P after the prompt moves down", 4, 4, 5, {plain('X'), plain('P')}, 4, 5, 5},
      {"Enter after the prompt only redraws", 4, 4, 5, {plain('x'), plain(13)}, 4, 4, 5},
      {"End does nothing", 4, 4, 5, {ext(key::kEnd)}, 4, 4, 5},
      {"note on line 15 of page 123", 123, 15, 2, {plain('.')}, 124, 0, 2},
      {"note on line 15 of page 124", 124, 15, 2, {plain('.')}, 124, 0, 2},
      {"note on line 15 of page 125", 125, 15, 2, {plain(' ')}, 125, 0, 2},
      {"note in mid page", 9, 3, 2, {plain('.')}, 9, 4, 2},
  };
  for (const Case& c : cases) {
    make_program();
    reset();
    place(c.page, c.line, c.track);
    keys(c.keys);
    EXPECT_FALSE(edit()) << c.name << ": the editor stays";
    EXPECT_EQ(prog->SIVU, c.want_page) << c.name;
    EXPECT_EQ(prog->Y1, c.want_line) << c.name;
    EXPECT_EQ(prog->X1, c.want_track) << c.name;
    // The next pass shows the cursor where it went.
    const int line_row = 5 + c.want_line, cell_column = 4 * c.want_track + 6;
    EXPECT_EQ(attr(cell_column, line_row), 0x40) << c.name;
    EXPECT_EQ(text(9, 23, 7 + static_cast<int>(std::to_string(c.want_page).size())),
              "  Page " + std::to_string(c.want_page))
        << c.name;
  }
}

TEST_F(EditorKeysTest, PlainKeysAfterThePromptActByTheirCodes) {
  // A blank is the code of Alt-D: back to the command loop with 32.
  type("x ");
  EXPECT_TRUE(edit());
  EXPECT_EQ(prog->CH, 32);
  EXPECT_EQ(prog->VA, 0);
  // "A" is the code of F7: track 7's switch.
  type("xA");
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->ONOFF[7], 0);
  EXPECT_EQ(attr(35, 4), 0x4C);
  EXPECT_EQ(prog->ONOFF[6], 1);
}

TEST_F(EditorKeysTest, PromptWaitsForTheSecondKey) {
  std::string prompt;
  type("x");
  step([&](pc::Pc&) { prompt = text(48, 23, 23); });
  type("p");
  step([&](pc::Pc&) { prompt += "|" + text(48, 23, 23); });
  EXPECT_FALSE(edit());
  EXPECT_EQ(prompt, "  What? Press return...| Wait note or command  ");
}

TEST_F(EditorKeysTest, PromptPlaceTextsAndTheBlanksThatCloseThem) {
  auto mark_prompt_place = [](pc::Pc& p) {
    for (int c = 48; c <= 75; ++c) p.screen.put(c, 23, {'Z', 0x71});
  };
  // The first prompt stands while the handler waits for its key.
  EXPECT_FALSE(edit());
  EXPECT_FALSE(run([&] { prog->READCHAR(); }));
  EXPECT_EQ(text(48, 23, 23), "      Wait note...     ");
  // After the second code 24 blanks, seen during a track switch's pause.
  reset();
  std::string after_second;
  step([&](pc::Pc& p) {
    mark_prompt_place(p);
    p.keyboard.push_extended(key::kF1);
    host.at(p.now_ms() + 50, [&](pc::Pc&) { after_second = text(48, 23, 26); });
  });
  EXPECT_FALSE(edit());
  EXPECT_EQ(after_second, std::string(24, ' ') + "ZZ");
  // Note entry closes with 23 blanks; "." is echoed in the cell's middle.
  reset();
  place(1, 2, 3);
  EXPECT_FALSE(edit());
  mark_prompt_place(pc);
  prog->CH = '.';
  ASSERT_TRUE(run([&] { prog->READ2(); }));
  EXPECT_EQ(text(48, 23, 24), std::string(23, ' ') + "Z");
  EXPECT_EQ(text(18, 7, 3), " . ");
}

TEST_F(EditorKeysTest, PromptsTakeTheColoursThenCurrent) {
  // Status line colours, or cyan on black once the wait loop has redrawn
  // the track header after a switch key.
  std::vector<int> prompt_attrs;
  type("x");
  step([&](pc::Pc&) { prompt_attrs.push_back(attr(50, 23)); });
  key(13);
  press(60);  // F2
  type("x");
  step([&](pc::Pc&) { prompt_attrs.push_back(attr(50, 23)); });
  key(13);
  EXPECT_FALSE(edit());
  EXPECT_EQ(prompt_attrs, (std::vector<int>{0x71, 0x03}));
}

TEST_F(EditorKeysTest, NoteEntryStoresTheNoteAndMovesDown) {
  struct Case {
    const char* typed;
    uint8_t octave;
    uint8_t stored;
  };
  const std::vector<Case> cases = {
      {"c4", 4, 72},  {"C4", 4, 72},  {"F#2", 4, 54}, {"D\r", 4, 74}, {"D\r", 2, 50},
      {"a7", 4, 117}, {"e#3", 4, 65}, {".", 4, 255},  {" ", 4, 254},
  };
  for (const Case& c : cases) {
    make_program();
    reset();
    prog->OCTAVE = c.octave;
    place(2, 5, 9);
    type(c.typed);
    EXPECT_FALSE(edit()) << c.typed;
    EXPECT_EQ(prog->N[21][9], c.stored) << c.typed;
    EXPECT_EQ(prog->Y1, 6) << c.typed;
    EXPECT_EQ(prog->SIVU, 2) << c.typed;
    prog->NUOTTINUM = c.stored;
    prog->MUUTOS();
    EXPECT_EQ(text(42, 10, 3), prog->NUOTTIASC) << c.typed << ": the next pass shows it";
  }
}

TEST_F(EditorKeysTest, NoteEntryReadsDigitsAndSharpByTheKeysPlace) {
  // Keys as a keyboard of another layout gives them: the character and the
  // place of its key (scan code, Shift). The default octave is 3.
  struct Typed {
    uint8_t ch;
    pc::KeyPlace place;
  };
  constexpr uint8_t k2 = 3, k3 = 4, k4 = 5, k6 = 7;
  struct Case {
    const char* name;
    std::vector<Typed> keys;
    uint8_t stored;
  };
  const std::vector<Case> cases = {
      {"AZERTY 4 without Shift", {{'c', {}}, {'\'', {k4, false}}}, 72},
      {"AZERTY 4 with Shift", {{'c', {}}, {'4', {k4, true}}}, 72},
      {"AZERTY 6 without Shift", {{'g', {}}, {'-', {k6, false}}}, 103},
      {"AZERTY AltGr-3, then 2", {{'f', {}}, {'#', {k3, false}}, {130, {k2, false}}}, 54},
      {"German Shift-3 is #", {{'f', {}}, {21, {k3, true}}, {'2', {k2, false}}}, 54},
      {"German # key", {{'f', {}}, {'#', {}}, {'2', {k2, false}}}, 54},
      {"US Shift-4 stays $", {{'c', {}}, {'$', {k4, true}}}, 60},
      {"a character without place", {{'c', {}}, {'\'', {}}}, 60},
      {"AZERTY letter in the octave place", {{'c', {}}, {'a', {}}}, 60},
  };
  for (const Case& c : cases) {
    make_program();
    reset();
    prog->OCTAVE = 3;
    for (const Typed& t : c.keys) step([t](pc::Pc& p) { p.keyboard.push_char(t.ch, t.place); });
    EXPECT_FALSE(edit()) << c.name;
    EXPECT_EQ(prog->N[0][1], c.stored) << c.name;
    EXPECT_EQ(prog->Y1, 1) << c.name;
  }
}

TEST_F(EditorKeysTest, TheFocusNamesTheCellBeingEdited) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* words;
    int column, row;
  };
  const std::vector<Case> cases = {
      {"a note entered", {plain('c'), plain('#'), plain('4')}, "Page 1, line 1, track 1: note off", 10, 6},
      {"moved onto it",
       {plain('c'), plain('#'), plain('4'), ext(key::kUp)},
       "Page 1, line 0, track 1: C sharp 4",
       10,
       5},
      {"halfway through a note", {plain('g')}, "G", 10, 5},
      {"a track switch", {ext(key::kF1 + 1)}, "Track 2 off", 10, 5},
      {"another page and track",
       {ext(key::kPgDn), ext(key::kRight), plain('.'), ext(key::kUp)},
       "Page 2, line 0, track 2: continue",
       14,
       5},
  };
  for (const Case& c : cases) {
    make_program();
    reset();
    keys(c.keys);
    EXPECT_FALSE(edit()) << c.name;
    EXPECT_EQ(pc.focus.words(), c.words) << c.name;
    EXPECT_EQ(pc.focus.column(), c.column) << c.name;
    EXPECT_EQ(pc.focus.row(), c.row) << c.name;
  }
}

TEST_F(EditorKeysTest, EachKeyIsNewsOnceAndAScreenPassAloneIsNone) {
  pc::Focus focus;
  focus.set(10, 5, "Page 1, line 0, track 1: note off", 3);
  focus.set(10, 5, "Page 1, line 0, track 1: note off", 3);
  EXPECT_EQ(focus.news(), 1u) << "the same focus again, no key read";
  focus.set(10, 5, "Page 1, line 0, track 1: note off", 5);
  EXPECT_EQ(focus.news(), 2u) << "a key that changed nothing is told again";
  focus.set(10, 6, "Page 1, line 1, track 1: note off", 5);
  EXPECT_EQ(focus.news(), 3u);
}

TEST_F(EditorKeysTest, TypedNoteSoundsOnChannelDb) {
  prog->DB = 3;
  type("c4");
  const size_t before = fm.writes.size();
  EXPECT_FALSE(edit());
  const std::vector<FmWrite> preview(fm.writes.begin() + static_cast<long>(before), fm.writes.end());
  // Key-off of the last preview, then C4: frequency number 256 in block 5.
  ASSERT_EQ(preview.size(), 3u);
  EXPECT_EQ(preview[0].reg, 0xB2);
  EXPECT_EQ(preview[0].value & 0x20, 0) << "key off";
  EXPECT_EQ(preview[1], (FmWrite{0, 0xA2, 0x00}));
  EXPECT_EQ(preview[2], (FmWrite{0, 0xB2, 0x35}));
  EXPECT_EQ(prog->N[0][1], 72);
  EXPECT_EQ(prog->Y1, 1);
}

TEST_F(EditorKeysTest, NoteEntryStaysInsideTheSongWhateverTheCursor) {
  // Another screen may leave the cursor out of range; the note then goes
  // to the nearest cell of the song, as the page drawing shows it.
  prog->SIVU = 0;
  prog->Y1 = 3;
  prog->X1 = 40;
  prog->CH = '.';
  ASSERT_TRUE(run([&] { prog->READ2(); }));
  EXPECT_EQ(prog->N[0][16], 255);
  prog->SIVU = 300;
  prog->X1 = 2;
  prog->CH = ' ';
  ASSERT_TRUE(run([&] { prog->READ2(); }));
  EXPECT_EQ(prog->N[1999][2], 254);
}

TEST_F(EditorKeysTest, NoteEntryEchoesInTheCellAndPrompts) {
  place(1, 2, 3);
  std::string seen;
  type("f");
  step([&](pc::Pc&) { seen = text(18, 7, 3) + "|" + text(48, 23, 22); });
  type("#");
  step([&](pc::Pc&) { seen += "|" + text(18, 7, 3); });
  type("2");
  EXPECT_FALSE(edit());
  EXPECT_EQ(seen, "F- |    I need more...    |F# ");  // over the old " - "
  EXPECT_EQ(text(18, 7, 3), "F#2");
  EXPECT_EQ(prog->N[2][3], 54);
  EXPECT_EQ(text(48, 23, 23), " Wait note or command  ");
}

TEST_F(EditorKeysTest, ContinueAndNoteOffMakeNoSound) {
  place(1, 0, 1);
  prog->N[0][1] = 60;
  type(". ");
  const size_t fm_before = fm.writes.size();
  EXPECT_FALSE(edit());
  EXPECT_EQ(text(10, 5, 3), std::string(" ") + char(14) + " ");
  EXPECT_EQ(text(10, 6, 3), " - ");
  EXPECT_EQ(prog->N[0][1], 255);
  EXPECT_EQ(prog->N[1][1], 254);
  EXPECT_EQ(prog->Y1, 2);
  EXPECT_EQ(fm.writes.size(), fm_before);
}

TEST_F(EditorKeysTest, ExtendedKeyInTheOctavePlaceTakesTheDefaultOctave) {
  prog->OCTAVE = 3;
  type("c");
  press(key::kRight);  // 0 is the octave; 77 ("M") is then the next key read
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->N[0][1], 60);
  EXPECT_EQ(prog->Y1, 1);
  EXPECT_EQ(prog->X1, 1) << "the scan code is no Right key any more";
  EXPECT_EQ(text(48, 23, 23), "  What? Press return...");
}

TEST_F(EditorKeysTest, InsertTogglesTheTableChange) {
  prog->TABLE = 5;
  place(3, 4, 2);
  press(key::kInsert);
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->N[36][17], 1);
  EXPECT_EQ(prog->N[36][18], 5);
  EXPECT_EQ(ch(75, 9), 26);
  EXPECT_EQ(text(76, 9, 1), "5");
  press(key::kInsert);
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->N[36][17], 254);
  EXPECT_EQ(prog->N[36][18], 0);
  EXPECT_EQ(text(75, 9, 2), "36");
}

TEST_F(EditorKeysTest, InsertOnAnotherRowCommandOnlySetsTheTable) {
  prog->TABLE = 9;
  prog->N[0][17] = 77;
  press(key::kInsert);
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->N[0][17], 77);
  EXPECT_EQ(prog->N[0][18], 9);
}

TEST_F(EditorKeysTest, InsertDropsHeldKeys) {
  pc.keyboard.push_extended(key::kInsert);
  pc.keyboard.push_extended(key::kInsert);
  prog->VAIHTO();
  EXPECT_EQ(prog->N[0][17], 1);
  EXPECT_FALSE(pc.keyboard.has_key());
}

TEST_F(EditorKeysTest, FunctionKeysToggleTrackSwitches) {
  press(key::kF1);
  std::string after_first;
  double pause_ms = 0;
  step([&](pc::Pc&) { after_first = std::to_string(attr(11, 4)); });
  const double start = pc.now_ms();
  EXPECT_FALSE(edit());
  pause_ms = pc.now_ms() - start;
  EXPECT_EQ(prog->ONOFF[1], 0);
  EXPECT_EQ(after_first, std::to_string(0x4C)) << "the header is redrawn before the next key";
  EXPECT_GE(pause_ms, 100.0);
  EXPECT_EQ(prog->DAY, 0);
  press(key::kF1);
  press(key::kShiftF6);
  press(key::kF10);
  EXPECT_FALSE(edit());
  EXPECT_EQ(prog->ONOFF[1], 1);
  EXPECT_EQ(prog->ONOFF[16], 0);
  EXPECT_EQ(prog->ONOFF[10], 0);
  EXPECT_EQ(prog->ONOFF[11], 1);
  EXPECT_EQ(attr(11, 4), 0x19);
  EXPECT_EQ(attr(71, 4), 0x4C);
  EXPECT_EQ(attr(47, 4), 0x4C);
}

TEST_F(EditorKeysTest, CommandKeysReturnTheirCodes) {
  for (uint8_t code : {key::kAltP, key::kAltQ, key::kAltW, key::kAltM, key::kAltE}) {
    place(6, 6, 6);
    press(code);
    EXPECT_TRUE(edit()) << int(code);
    EXPECT_EQ(prog->CH, code);
    EXPECT_EQ(prog->VA, 0);
    EXPECT_EQ(prog->SIVU, 6);
    EXPECT_EQ(prog->Y1, 6);
  }
}

TEST_F(EditorKeysTest, HelpKeyShowsHelpThenTheEditorIsRebuilt) {
  std::string help_title;
  type("h");
  step([&](pc::Pc& p) {
    help_title = text(43, 2, 4);
    p.keyboard.push_char(key::kEsc);
  });
  EXPECT_TRUE(edit());
  EXPECT_EQ(help_title, "HELP");
  EXPECT_EQ(prog->CH, 'H');
  EXPECT_EQ(prog->VA, 0);
  // Through the command loop: the whole editor comes back.
  type("H");
  step([](pc::Pc& p) { p.keyboard.push_char(key::kEsc); });
  ASSERT_FALSE(run([&] {
    while (prog->command_pass()) {
    }
  }));
  EXPECT_EQ(ch(43, 2), 205);
  EXPECT_EQ(text(9, 3, 6), "  1   ");
  EXPECT_EQ(text(10, 5, 3), " - ");
  EXPECT_EQ(text(2, 5, 4), "Play");
}

}  // namespace
}  // namespace test
