// The table editor, the sound picker and the table speed stepper.
#include <algorithm>

#include "tests/harness.h"

namespace test {
namespace {

// Checks the table editor EXTENDED, the sound picker BANK that it opens on Enter, and the speed
// stepper OPTIONS. The table number comes from column 18 of the cursor's row in N; MUTOS[table]
// then holds a sound number for channels 1..9 and the speed in entry 10. The picker assigns the
// sound at position G to channel X6 of that table. Tests that use extended() or bank() queue their
// keys first, as those helpers append ESC and then run the screen, while the OPTIONS tests call it
// directly with the key code in CH.
std::string edge(char left, int inner, char right) { return left + std::string(inner, char(205)) + right; }

class TableTest : public ProgramTest {
 protected:
  // The files are written before reset() so that LOADER2 runs with them in place. The picker test
  // expects them numbered in this order, PIANO as 0 and BASS as 1.
  TableTest() {
    write_file("editor/sound/PIANO.sbi", std::vector<uint8_t>(52, 0));
    write_file("editor/sound/BASS.sbi", std::vector<uint8_t>(52, 0));
    reset();
  }
  void reset() {
    prog->LOADER2();
    prog->NOLLAUS();
  }
  // Index into N of the row under the cursor: page 3 with Y1 at 7 gives 2 * 16 + 7 = 39.
  int cursor_row() const { return (prog->SIVU - 1) * 16 + prog->Y1; }
  // Runs the table editor over the keys scripted so far, then ESC.
  void extended() {
    key(key::kEsc);
    ASSERT_TRUE(run([&] { prog->EXTENDED(); }));
  }
  // The table editor's inner window row (1..11), columns 30..66.
  std::string window_row(int r) const { return text(30, r + 3, 37); }
};

TEST_F(TableTest, GoldenScreenAfterReset) {
  EXPECT_FALSE(run([&] { prog->EXTENDED(); }));  // waits for a key
  EXPECT_EQ(row(1), " Use CURSOR KEYs to chance table and Blaster channel " + std::string(27, ' '));
  EXPECT_EQ(row(25), " Hit RETURN, when you want chance sound                           [ESC]-Exit    ");
  EXPECT_EQ(attr(1, 1), 0x79);
  EXPECT_EQ(attr(80, 25), 0x79);
  EXPECT_EQ(text(29, 3, 39), edge(char(201), 37, char(187)));
  EXPECT_EQ(text(29, 15, 39), edge(char(200), 37, char(188)));
  const std::vector<std::string> expected = {
      " Table (PgUp/PgDn) 1                 ",  //
      " 1 - 0    -    PIANO                 ",  // selected: the name on a red bar
      " 2 - 0    -   PIANO                  ",  //
      " 3 - 0    -   PIANO                  ",
      " 4 - 0    -   PIANO                  ",
      " 5 - 0    -   PIANO                  ",
      " 6 - 0    -   PIANO                  ",
      " 7 - 0    -   PIANO                  ",
      " 8 - 0    -   PIANO                  ",
      " 9 - 0    -   PIANO                  ",
      std::string(" Speed (") + char(174) + "/" + char(175) + ") 40  ESC-Exit            ",
  };
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(window_row(r), expected[r - 1]) << "window row " << r;
  EXPECT_EQ(attr(30, 4), 0x09);  // table line light blue on black
  EXPECT_EQ(attr(31, 6), 0x70);  // channel numbers black on light grey
  // Column 44 is the blank before the name and PIANO fills 45..49, so the bar is six columns wide
  // here and ends with the name.
  EXPECT_EQ(attr(44, 5), 0x4F);  // the red bar
  EXPECT_EQ(attr(49, 5), 0x4F);  // ... up to the end of the name
  EXPECT_EQ(attr(50, 5), 0x70);  // and no further
  EXPECT_EQ(attr(44, 6), 0x70);
  EXPECT_EQ(attr(30, 14), 0x0E);  // speed line yellow on black
  EXPECT_EQ(ch(29, 8), 186);
  EXPECT_EQ(attr(29, 8), 0xF0);  // the sides blink while the editor has the keys
  EXPECT_EQ(attr(67, 8), 0xF0);
  EXPECT_EQ(attr(40, 3), 0x70);
  EXPECT_EQ(prog->RDI, ".sbi");
}

TEST_F(TableTest, OpensOnTheTableOfTheCursorRow) {
  // 0..100 are taken as they are; 101 and the 254 of a reset row open table 1 instead. Table 0 is
  // accepted here and only becomes 100 once an extended key is pressed.
  const std::pair<uint8_t, uint8_t> cases[] = {{254, 1}, {5, 5}, {0, 0}, {100, 100}, {101, 1}};
  for (auto [column18, table] : cases) {
    reset();
    prog->SIVU = 3;
    prog->Y1 = 7;
    prog->N[cursor_row()][18] = column18;
    extended();
    EXPECT_EQ(prog->TABLE, table) << int(column18);
    EXPECT_EQ(prog->N[cursor_row()][18], column18) << "ESC writes nothing";
    EXPECT_EQ(prog->CH, 27);
    EXPECT_EQ(prog->VK, 0);
  }
}

TEST_F(TableTest, ExtendedKeysStepTablesAndWriteThemIntoTheRow) {
  struct Case {
    uint8_t start;
    uint8_t scan;
    uint8_t table;
  };
  // After an extended key, 0 becomes 100 and numbers above 100 become 1, so PgUp from 1 passes 0
  // and ends on 100, and PgDn from 100 passes 101 and ends on 1. Down does not step but still
  // turns 0 into 100. PgUp from 0 ends on 1, as a byte wrapping to 255 would.
  const Case cases[] = {{1, key::kPgUp, 100}, {100, key::kPgDn, 1}, {5, key::kPgDn, 6},   {5, key::kUp, 5},
                        {0, key::kPgUp, 1},   {0, key::kPgDn, 1},   {0, key::kDown, 100}, {0, key::kHome, 100}};
  for (const Case& c : cases) {
    reset();
    prog->Y1 = 4;
    prog->N[cursor_row()][17] = 254;  // whatever the row command
    prog->N[cursor_row()][18] = c.start;
    press(c.scan);
    step([&](pc::Pc&) {
      EXPECT_EQ(window_row(1).substr(0, 22),
                " Table (PgUp/PgDn) " + std::to_string(c.table) + std::string(3 - std::to_string(c.table).size(), ' '));
    });
    extended();
    EXPECT_EQ(prog->TABLE, c.table) << int(c.start) << " key " << int(c.scan);
    EXPECT_EQ(prog->N[cursor_row()][18], c.table);
  }
}

TEST_F(TableTest, PlainKeysWriteNothingIntoTheRow) {
  type("+-x");
  extended();
  EXPECT_EQ(prog->N[cursor_row()][18], 254);
  EXPECT_EQ(prog->TABLE, 1);
}

TEST_F(TableTest, SpeedStepsFromTableZeroThenShowsTableHundred) {
  prog->N[cursor_row()][18] = 0;
  prog->MUTOS[0][10][1] = 50;
  prog->MUTOS[100][10][1] = 70;
  // The key acts on the speed of table 0 first, 50 to 49, and the table number is brought to 100
  // afterwards, so the SPEED read back is table 100's untouched 70.
  press(key::kLeft);
  extended();
  EXPECT_EQ(prog->MUTOS[0][10][1], 49);
  EXPECT_EQ(prog->MUTOS[100][10][1], 70);
  EXPECT_EQ(prog->TABLE, 100);
  EXPECT_EQ(prog->SPEED, 70);
}

TEST_F(TableTest, ChannelSelectionWraps) {
  press(key::kUp);
  step([&](pc::Pc&) { EXPECT_EQ(prog->X6, 9); });
  press(key::kDown);
  step([&](pc::Pc&) {
    EXPECT_EQ(prog->X6, 1);
    EXPECT_EQ(attr(44, 5), 0x4F);
  });
  press(key::kDown);
  press(key::kDown);
  extended();
  EXPECT_EQ(prog->X6, 3);
  EXPECT_EQ(attr(44, 7), 0x4F);  // the bar on channel 3's row
  EXPECT_EQ(attr(44, 5), 0x70);
}

// Speeds are kept in 10..254: a result below 10 becomes 254 and one above 254 becomes 10. Right
// from 254 gives 255 and so 10; Left from 0 wraps to 255 and also gives 10; Right from 255 wraps
// to 0 and gives 254. Keys that do not step still apply the limits, as with 5 and a plus.
TEST_F(TableTest, SpeedStepper) {
  struct Case {
    uint8_t speed;
    uint8_t ch;
    uint8_t after;
  };
  // Left on 0 and right on 255 pass through the 8-bit wrap first.
  const Case cases[] = {{10, key::kLeft, 254}, {254, key::kRight, 10},  {100, key::kRight, 101}, {100, key::kLeft, 99},
                        {0, key::kLeft, 10},   {255, key::kRight, 254}, {40, '+', 40},           {40, '-', 40},
                        {40, key::kAltO, 40},  {5, '+', 254},           {5, '-', 254},           {5, key::kAltO, 254},
                        {255, '+', 10},        {255, key::kAltO, 10},   {9, key::kAltO, 254},    {10, key::kAltO, 10}};
  for (const Case& c : cases) {
    prog->TABLE = 4;
    prog->MUTOS[4][10][1] = c.speed;
    // OPTIONS takes the key code from CH and not from the keyboard, so the two queued characters
    // stand only for typed-ahead input.
    prog->CH = c.ch;
    pc.keyboard.push_char('x');
    pc.keyboard.push_char('y');
    prog->OPTIONS();
    EXPECT_EQ(prog->MUTOS[4][10][1], c.after) << int(c.speed) << " with " << int(c.ch);
    EXPECT_FALSE(pc.keyboard.has_key()) << "typed-ahead keys are discarded";
  }
}

// Song data as bytes, to see that nothing in it changed.
std::vector<unsigned char> song_bytes(const SongState& song) {
  // Reads SongState's storage as raw bytes, padding included, which can be compared here because
  // both copies come from the same object.
  const auto* first = reinterpret_cast<const unsigned char*>(&song);
  return {first, first + sizeof(SongState)};
}

TEST_F(TableTest, SpeedStepperWithoutATableOnlyDiscardsKeys) {
  for (uint8_t ch : {key::kRight, key::kLeft, uint8_t('+')}) {
    prog->TABLE = 101;
    prog->CH = ch;
    const std::vector<unsigned char> before = song_bytes(*prog);
    pc.keyboard.push_char('x');
    prog->OPTIONS();
    EXPECT_FALSE(pc.keyboard.has_key()) << int(ch);
    EXPECT_TRUE(song_bytes(*prog) == before) << int(ch);
  }
}

TEST_F(TableTest, PlusAndArrowsInTheEditor) {
  prog->N[cursor_row()][18] = 7;
  prog->MUTOS[7][10][1] = 5;
  key('+');
  step([&](pc::Pc&) { EXPECT_EQ(prog->MUTOS[7][10][1], 254); });
  press(key::kRight);
  step([&](pc::Pc&) {
    EXPECT_EQ(window_row(11).substr(0, 16), std::string(" Speed (") + char(174) + "/" + char(175) + ") 10 ");
  });
  for (int i = 0; i < 50; ++i) press(key::kRight);
  extended();
  EXPECT_EQ(prog->MUTOS[7][10][1], 60);
  EXPECT_EQ(prog->SPEED, 60);
  EXPECT_EQ(prog->TABLE, 7);
}

// The picker alone, over the keys scripted so far, then ESC.
class PickerTest : public TableTest {
 protected:
  void bank() {
    key(key::kEsc);
    ASSERT_TRUE(run([&] { prog->BANK(); }));
  }
};

TEST_F(PickerTest, PositionRange) {
  struct Case {
    uint8_t g;
    int scan;  // -1: none
    uint8_t after;
  };
  // Positions run 1..236 and a page is ten: 11 goes to 1, and 230 would reach 240 but is held at
  // 236. PgUp from 10 has no ten places to go back and stays. Positions 0 and 250 are corrected
  // with no movement key at all.
  const Case cases[] = {{1, key::kUp, 1},       {10, key::kPgUp, 10}, {11, key::kPgUp, 1}, {230, key::kPgDn, 236},
                        {236, key::kDown, 236}, {5, key::kDown, 6},   {0, -1, 1},          {250, -1, 236}};
  for (const Case& c : cases) {
    prog->G = c.g;
    if (c.scan >= 0) press(static_cast<uint8_t>(c.scan));
    bank();
    EXPECT_EQ(prog->G, c.after) << int(c.g) << " key " << c.scan;
    EXPECT_EQ(prog->CH, 27);
  }
}

TEST_F(PickerTest, GoldenScreen) {
  prog->RDI = ".sbi";
  prog->PATH = "C:\\editor\\sound\\";
  prog->DIRRILENKKI();
  prog->X6 = 4;
  EXPECT_FALSE(run([&] { prog->BANK(); }));
  EXPECT_EQ(row(1).substr(0, 30), "[RETURN]-Get sound to use     ");
  EXPECT_EQ(row(25), " Working blaster channel : 4                                 [ESC]-Exit         ");
  EXPECT_EQ(attr(1, 1), 0x70);
  EXPECT_EQ(text(2, 2, 20), edge(char(201), 18, char(187)));
  EXPECT_EQ(text(2, 24, 20), edge(char(200), 18, char(188)));
  EXPECT_EQ(text(3, 3, 18), " 0  PIANO         ");
  EXPECT_EQ(text(3, 4, 18), " 1  BASS          ");
  EXPECT_EQ(text(3, 5, 18), " 2                ");
  EXPECT_EQ(text(3, 22, 18), " 19               ");
  EXPECT_EQ(text(3, 23, 18), std::string(" Use  ") + char(24) + " " + char(25) + std::string(9, ' '));
  EXPECT_EQ(attr(3, 3), 0x1F);
  EXPECT_EQ(attr(20, 3), 0x1F);
  EXPECT_EQ(attr(5, 4), 0x71);
  EXPECT_EQ(attr(20, 23), 0x1E);
  EXPECT_EQ(attr(2, 10), 0xF0);  // blinking sides while the picker has the keys
}

TEST_F(PickerTest, EscInThePickerEndsTheTableEditor) {
  key(key::kEnter);
  step([&](pc::Pc&) {
    EXPECT_EQ(attr(29, 8), 0x70) << "the table editor's sides are steady";
    EXPECT_EQ(attr(2, 8), 0xF0);
  });
  // Only one ESC is queued, so run() would return false if the picker merely went back to the
  // table editor.
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->EXTENDED(); }));
  EXPECT_EQ(prog->CH, 27);
  EXPECT_EQ(prog->VK, 0);
  EXPECT_EQ(row(1).substr(0, 26), "[RETURN]-Get sound to use ");  // not shown again
  EXPECT_EQ(attr(2, 8), 0xF0);
}

TEST_F(PickerTest, EnterAssignsTheTopSoundAndRedrawsTheTableEditor) {
  for (int k = 37; k <= 47; ++k) prog->LIBRARY[4][k] = static_cast<uint8_t>(k + 100);
  prog->N[cursor_row()][18] = 2;
  // Position 5 is sound 4, since positions count from 1 and sounds from 0.
  prog->G = 5;
  press(key::kDown);
  press(key::kDown);  // channel 3
  key(key::kEnter);
  key(key::kEnter);
  step([&](pc::Pc&) {
    EXPECT_EQ(row(1).substr(0, 20), " Use CURSOR KEYs to ");
    EXPECT_EQ(attr(29, 8), 0xF0) << "the blinking sides are back";
    EXPECT_EQ(attr(2, 8), 0x70) << "the picker's frame is steady";
    EXPECT_EQ(text(3, 3, 5), " 4   ") << "its list stays beside the table editor";
    EXPECT_EQ(window_row(4).substr(0, 8), " 3 - 4  ");
  });
  extended();
  EXPECT_EQ(prog->MUTOS[2][3][1], 4);
  EXPECT_EQ(prog->TABLE, 2);
  // Bytes 37..47 of the sound land in 1..11 of the channel's row, so 37 + 100 = 137 is expected at
  // k = 1.
  for (int k = 1; k <= 11; ++k) EXPECT_EQ(prog->XB[3][k], k + 136) << k;
  EXPECT_EQ(prog->DB, 3);
  // Loaded on the chip: channel 3's modulator 0x20 register and its 0xC0 byte.
  EXPECT_NE(std::find(fm.writes.begin(), fm.writes.end(), FmWrite{0, 0x22, 137}), fm.writes.end());
  // 147 is byte 47, the last of the eleven; 0xC2 is 0xC0 plus 2 because the chip counts channels
  // from 0.
  EXPECT_NE(std::find(fm.writes.begin(), fm.writes.end(), FmWrite{0, 0xC2, 147}), fm.writes.end());
}

}  // namespace
}  // namespace test
