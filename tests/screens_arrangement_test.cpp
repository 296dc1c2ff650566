// The arrangement editor: the list, the value cycle, the clamps, leaving.
#include "tests/harness.h"

namespace test {
namespace {

std::string boxed(const std::string& inside) { return char(186) + inside + char(186); }
std::string edge(char left, char right) { return left + std::string(11, char(205)) + right; }

class ArrangementTest : public ProgramTest {
 protected:
  ArrangementTest() { prog->NOLLAUS(); }
  // Runs the editor over the keys scripted so far, then ESC.
  void build() {
    key(key::kEsc);
    ASSERT_TRUE(run([&] { prog->BUILD(); }));
  }
  // The list area of a screen row: columns 69..79.
  std::string list_row(int r) const { return text(69, r, 11); }
};

TEST_F(ArrangementTest, GoldenScreenAfterReset) {
  build();
  const std::vector<std::string> expected = {
      edge(char(201), char(187)),  // row 1
      boxed("   Build   "),        // row 2
      boxed("           "),        // row 3: window row 1, never an entry
      boxed("           "),        // rows 4..10: entries -6..0, blank
      boxed("           "),       boxed("           "), boxed("           "), boxed("           "),
      boxed("           "),       boxed("           "),
      boxed("    1-1    "),  // row 11, highlighted
      boxed("    2-2    "),       boxed("    3-3    "), boxed("    4-4    "), boxed("    5-5    "),
      boxed("    6-6    "),       boxed("    7-7    "), boxed("    8-8    "), boxed("    9-9    "),
      boxed("   10-10   "),       boxed("   11-11   "), boxed("   12-12   "), boxed("   13-13   "),
      boxed("           "),  // row 24
      edge(char(200), char(188)),
  };
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(text(68, r, 13), expected[r - 1]) << "row " << r;
  EXPECT_EQ(attr(70, 2), 0x30);   // title black on cyan
  EXPECT_EQ(attr(72, 11), 0x30);  // highlighted line
  EXPECT_EQ(attr(79, 11), 0x30);
  EXPECT_EQ(attr(72, 12), 0x70);  // other lines black on light grey
  EXPECT_EQ(attr(72, 7), 0x77);   // blank lines grey on grey
  EXPECT_EQ(attr(68, 12), 0x70);  // frame
  EXPECT_EQ(prog->COUNTER1, -7);
}

TEST_F(ArrangementTest, ValueCycle) {
  struct Case {
    int8_t before;
    uint8_t scan;
    int8_t after;
  };
  const Case cases[] = {
      {125, key::kRight, 126}, {126, key::kRight, 0}, {0, key::kRight, 1},     {1, key::kLeft, 0},
      {0, key::kLeft, 126},    {60, key::kEnd, 0},    {126, key::kEnd, 0},     {-5, key::kHome, 126},
      {127, key::kHome, 0},    {-128, key::kLeft, 0}, {127, key::kRight, 126},  // through 8-bit wrap
  };
  for (const Case& c : cases) {
    make_program();
    prog->NOLLAUS();
    prog->PALET[1] = c.before;
    press(c.scan);
    build();
    EXPECT_EQ(int(prog->PALET[1]), int(c.after)) << int(c.before) << " key " << int(c.scan);
    EXPECT_EQ(prog->PALET[2], 2);
  }
}

TEST_F(ArrangementTest, MovingOntoAnOutOfRangeEntryBringsItIntoRange) {
  prog->PALET[2] = -5;
  prog->PALET[3] = 127;
  press(key::kDown);
  press(key::kDown);
  build();
  EXPECT_EQ(prog->PALET[2], 126);
  EXPECT_EQ(prog->PALET[3], 0);
}

TEST_F(ArrangementTest, ScrollStopsAtEntriesOneAndTwoHundred) {
  press(key::kUp);
  step([&](pc::Pc&) { EXPECT_EQ(prog->COUNTER1, -7); });
  for (int i = 0; i < 205; ++i) press(key::kDown);
  press(key::kRight);  // edits entry 200
  build();
  EXPECT_EQ(prog->COUNTER1, 192);
  EXPECT_EQ(prog->PALET[200], 126);  // 125 + 1
  EXPECT_EQ(prog->PALET[201], 125);
  EXPECT_EQ(list_row(11), "  200-RPT  ");
  EXPECT_EQ(list_row(23), "  212-125  ");  // the last line
  EXPECT_EQ(list_row(24), std::string(11, ' '));
}

TEST_F(ArrangementTest, HomeHighlightsEntryOneWithSevenBlankLinesAbove) {
  for (int i = 0; i < 30; ++i) press(key::kDown);
  press(key::kHome);
  build();
  EXPECT_EQ(prog->COUNTER1, -7);
  for (int r = 3; r <= 10; ++r) EXPECT_EQ(list_row(r), std::string(11, ' ')) << r;
  EXPECT_EQ(list_row(11), "    1-1    ");
}

TEST_F(ArrangementTest, EntryFiveHighlightedLeavesThreeBlankLines) {
  for (int i = 0; i < 4; ++i) press(key::kDown);
  build();
  ASSERT_EQ(prog->COUNTER1, -3);
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(list_row(r), std::string(11, ' ')) << r;
  EXPECT_EQ(attr(72, 6), 0x77);
  EXPECT_EQ(list_row(7), "    1-1    ");
  EXPECT_EQ(list_row(11), "    5-5    ");
  EXPECT_EQ(attr(72, 11), 0x30);
}

TEST_F(ArrangementTest, NumbersEndInColumnFive) {
  // Entry 96 highlighted: the lines show entries 89..108.
  for (int i = 0; i < 95; ++i) press(key::kDown);
  prog->PALET[100] = 0;
  build();
  EXPECT_EQ(list_row(3 + 99 - 88), "   99-99   ");
  EXPECT_EQ(list_row(3 + 100 - 88), "  100-END  ");
  make_program();
  prog->NOLLAUS();
  build();
  EXPECT_EQ(list_row(19), "    9-9    ");
  EXPECT_EQ(list_row(20), "   10-10   ");
}

TEST_F(ArrangementTest, PlainKeysOnlyRedraw) {
  type("a1 ");
  build();
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(prog->PALET[k], k);
}

TEST_F(ArrangementTest, WithoutMouseOnlyEscLeaves) {
  pc.mouse.set_installed(true);
  pc.mouse.host_buttons(false, true);  // held, but no mouse in use
  press(key::kRight);
  EXPECT_FALSE(run([&] { prog->BUILD(); }));  // still polling when the script ran out
  EXPECT_EQ(prog->PALET[1], 2);
}

TEST_F(ArrangementTest, RightButtonLeavesAfterTheFirstPass) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  pc.mouse.host_buttons(false, true);
  step([](pc::Pc&) {});  // one poll that finds no key
  EXPECT_TRUE(run([&] { prog->BUILD(); }));
  EXPECT_EQ(list_row(11), "    1-1    ");
}

}  // namespace
}  // namespace test
