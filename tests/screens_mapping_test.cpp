// The output channel mapping screen.
#include "tests/harness.h"

namespace test {
namespace {

// Checks the mapping screen that MIDICH runs, where X1 is the selected track and KAMA[track] its
// output number. Tests set state in prog, queue keys and step callbacks, and then run the screen,
// which takes that script in order, so a step sees the screen between the keys around it. midich()
// ends the script with ESC and expects the screen to return; a run whose script ends without a way
// out returns false and leaves the drawn screen to inspect. kSide is a std::string because adding
// a char to a literal would be pointer arithmetic.
const std::string kSide(1, char(186));

class MappingTest : public ProgramTest {
 protected:
  MappingTest() { prog->NOLLAUS(); }
  // Runs the screen over the keys scripted so far, then ESC.
  void midich() {
    key(key::kEsc);
    ASSERT_TRUE(run([&] { prog->MIDICH(); }));
  }
  // Track k's line in the list: screen columns 20..40 of row 6 + k.
  std::string line(int track) const { return text(20, 6 + track, 21); }
  uint8_t number_attr(int track) const { return attr(36, 6 + track); }
};

TEST_F(MappingTest, GoldenScreenAfterReset) {
  EXPECT_FALSE(run([&] { prog->MIDICH(); }));
  const std::vector<std::string> mapping_box = {
      char(201) + std::string(21, char(205)) + char(187),  // row 2
      kSide + "  Midi and Blaster   " + kSide,             // row 3
      kSide + "  from:         to:  " + kSide,             // row 4
      kSide + std::string(21, ' ') + kSide,                // row 5
      kSide + std::string(21, ' ') + kSide,                // row 6
      kSide + "  1   ------->  17   " + kSide,
      kSide + "  2   ------->  18   " + kSide,
      kSide + "  3   ------->  19   " + kSide,
      kSide + "  4   ------->  20   " + kSide,
      kSide + "  5   ------->  21   " + kSide,
      kSide + "  6   ------->  22   " + kSide,
      kSide + "  7   ------->  23   " + kSide,
      kSide + "  8   ------->  24   " + kSide,
      kSide + "  9   ------->  25   " + kSide,
      kSide + "  10  ------->  10   " + kSide,
      kSide + "  11  ------->  11   " + kSide,
      kSide + "  12  ------->  12   " + kSide,
      kSide + "  13  ------->  13   " + kSide,
      kSide + "  14  ------->  14   " + kSide,
      kSide + "  15  ------->  15   " + kSide,
      kSide + "  16  ------->  16   " + kSide,
      kSide + std::string(21, ' ') + kSide,                // row 23
      char(200) + std::string(21, char(205)) + char(188),  // row 24
  };
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(text(19, r, 23), mapping_box[r - 2]) << "row " << r;
  // The legend beside it; its first column is under the mapping box's edge.
  const std::vector<std::string> legend = {
      "",
      "         Output channels",
      "",
      "      Outputs       Meaning",
      "",
      "",
      "     1-16    -  MIDI  channels",
      "    17-25    -  SB/Fm channels",
      "  *    26    -  Digitizer voice",
      "  * 27-32    -  SB/C/Ms Left;",
      "  * 33-38    -  SB/C/Ms Right",
      "",
      " * = Only version 1.0 and higher",
      "",
  };
  for (int r = 9; r <= 22; ++r) {
    std::string expected = legend[r - 9];
    // Padding to 37 columns lets the table omit trailing blanks and still catches stray characters
    // up to the frame at column 79.
    expected.resize(37, ' ');
    EXPECT_EQ(text(42, r, 37), expected) << "row " << r;
    EXPECT_EQ(ch(79, r), 186) << "row " << r;
  }
  EXPECT_EQ(text(42, 8, 38), std::string(37, char(205)) + char(187));
  EXPECT_EQ(text(42, 23, 38), std::string(37, char(205)) + char(188));
  EXPECT_EQ(ch(40, 8), ' ') << "the list window took the legend frame's left edge";
  EXPECT_EQ(attr(45, 10), 0x1E);  // legend yellow on blue
  EXPECT_EQ(attr(25, 3), 0x41);   // title blue on red
  EXPECT_EQ(attr(25, 4), 0x41);
  EXPECT_EQ(attr(40, 4), 0x41);
  EXPECT_EQ(attr(25, 5), 0x1E);     // window row 3 stays blue
  EXPECT_EQ(attr(25, 8), 0x74);     // list red on light grey
  EXPECT_EQ(number_attr(1), 0xF4);  // the selected track's output blinks
  EXPECT_EQ(attr(37, 7), 0xF4);
  EXPECT_EQ(number_attr(2), 0x74);
}

TEST_F(MappingTest, SelectionFollowsTheCursorTrackAndBlinks) {
  prog->X1 = 3;
  step([&](pc::Pc&) { EXPECT_EQ(number_attr(3), 0xF4); });
  press(key::kDown);
  press(key::kDown);
  step([&](pc::Pc&) {
    EXPECT_EQ(number_attr(5), 0xF4);
    EXPECT_EQ(number_attr(3), 0x74);
  });
  midich();
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->VA, 0);
  EXPECT_EQ(text(1, 1, 22), " Sambrelovintrax V.0.3");
}

TEST_F(MappingTest, TrackSelectionStopsAtBothEnds) {
  press(key::kUp);
  step([&](pc::Pc&) { EXPECT_EQ(prog->X1, 1); });
  // Fifteen presses reach track 16; the other five must have no effect.
  for (int i = 0; i < 20; ++i) press(key::kDown);
  midich();
  EXPECT_EQ(prog->X1, 16);
}

TEST_F(MappingTest, OutputStepsAndStops) {
  struct Case {
    uint8_t track;
    uint8_t before;
    uint8_t scan;
    uint8_t after;
  };
  // Outputs stay within 1..38. Left from 1 would give 0 and is held at 1, while Left from 0 ends
  // on 38, as an unsigned byte that wraps to 255 and is then cut to the maximum would. A stored 50
  // comes down to 38 rather than 49.
  const Case cases[] = {{9, 25, key::kRight, 26}, {1, 1, key::kLeft, 1},   {1, 38, key::kRight, 38},
                        {10, 10, key::kLeft, 9},  {4, 0, key::kRight, 1},  {4, 0, key::kLeft, 38},
                        {16, 50, key::kLeft, 38}, {2, 17, key::kRight, 18}};
  for (const Case& c : cases) {
    // A new program per case keeps the previous case's track and mapping out; it needs its own
    // reset because the fixture's constructor reset only the first one.
    make_program();
    prog->NOLLAUS();
    prog->X1 = c.track;
    prog->KAMA[c.track] = c.before;
    press(c.scan);
    const std::string shown = std::to_string(c.after);
    // Runs after the key and before ESC. Going from 10 to 9 must show 9 and two blanks, or the old
    // 0 would remain beside it.
    step([&, shown](pc::Pc&) {
      EXPECT_EQ(text(36, 6 + c.track, 3), shown + std::string(3 - shown.size(), ' ')) << "no stale digit";
    });
    midich();
    EXPECT_EQ(prog->KAMA[c.track], c.after) << int(c.before) << " key " << int(c.scan);
  }
}

TEST_F(MappingTest, PlainKeysChangeNothing) {
  type("ax+");
  midich();
  for (int t = 1; t <= 9; ++t) EXPECT_EQ(prog->KAMA[t], t + 16);
  EXPECT_EQ(prog->X1, 1);
}

TEST_F(MappingTest, RightButtonLeavesLikeEsc) {
  pc.mouse.set_installed(true);
  // A tells the program that a mouse is in use; in BUILD's tests a held button is ignored without
  // it. No ESC is queued, so run() returning true shows that the button ended the screen.
  prog->A = 1;
  pc.mouse.host_buttons(false, true);
  step([](pc::Pc&) {});
  EXPECT_TRUE(run([&] { prog->MIDICH(); }));
  EXPECT_EQ(prog->VA, 0);
  EXPECT_EQ(text(1, 1, 22), " Sambrelovintrax V.0.3");
}

}  // namespace
}  // namespace test
