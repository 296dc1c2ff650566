// The mouse in the running pattern editor: clicks and held buttons on the
// page, the switch blocks, the command column, the song name, and the
// check of the driver at each entry.
#include <gtest/gtest-spi.h>

#include <functional>

#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t kCursorAttr = 0x40;

class MouseEditorTest : public ProgramTest {
 protected:
  MouseEditorTest() { fresh(); }

  // A reset program that found the mouse at start-up, the buttons up.
  void fresh() {
    make_program();
    pc.mouse.set_installed(true);
    pc.mouse.host_buttons(false, false);
    prog->LOADER2();
    prog->NOLLAUS();
    prog->A = 1;
    prog->HVA = 1;
  }

  static void press_left_at(pc::Pc& p, int x, int y, bool right = false) {
    p.mouse.host_move(x, y);
    p.mouse.host_buttons(true, right);
  }
  void release() {
    step([](pc::Pc& p) { p.mouse.host_buttons(false, false); });
  }
  // Alt-Q ends the editor: the key handler hands its code back.
  void leave_editor() { press(key::kAltQ); }

  // Runs the editor; true if it returned.
  bool edit() {
    return run([&] { prog->EDIT1(); });
  }
};

TEST_F(MouseEditorTest, ClickOnACellMovesTheCursorThere) {
  step([](pc::Pc& p) { press_left_at(p, 200, 56); });
  release();
  leave_editor();
  ASSERT_TRUE(edit());
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(pc.mouse.y(), 64);
  EXPECT_EQ(attr(26, 8), kCursorAttr);
  EXPECT_NE(attr(10, 5), kCursorAttr);
  EXPECT_EQ(prog->CH, 16);
}

// Consecutive repeats dropped: the values a quantity went through.
std::vector<int> changes(const std::vector<int>& samples) {
  std::vector<int> out;
  for (int v : samples)
    if (out.empty() || out.back() != v) out.push_back(v);
  return out;
}

TEST_F(MouseEditorTest, AClickHeldShorterThanTheHoldIntervalActsOnce) {
  step([](pc::Pc& p) { press_left_at(p, 200, 56); });
  for (int ms = 0; ms < 150; ++ms) step([](pc::Pc&) {});
  release();
  step([](pc::Pc& p) { press_left_at(p, 560, 24); });
  for (int ms = 0; ms < 150; ++ms) step([](pc::Pc&) {});
  release();
  leave_editor();
  ASSERT_TRUE(edit());
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->ONOFF[16], 0);
}

TEST_F(MouseEditorTest, HoldingTheLeftButtonRunsTheCursorDownThePage) {
  for (bool right : {false, true}) {
    fresh();
    prog->X1 = 2;
    std::vector<int> lines;
    step([right](pc::Pc& p) { press_left_at(p, 200, 32, right); });
    for (int ms = 0; ms < 6000; ++ms) step([&](pc::Pc&) { lines.push_back(prog->Y1); });
    EXPECT_FALSE(edit()) << "the editor stays while the button is held";
    std::vector<int> expected = {0};
    for (int line = 1; !right && line <= 15; ++line) expected.push_back(line);
    EXPECT_EQ(changes(lines), expected) << "right button held: " << right;
    EXPECT_EQ(prog->X1, 5);
    EXPECT_EQ(pc.mouse.y(), right ? 32 : 160) << "the pointer left the page at row 21";
  }
}

TEST_F(MouseEditorTest, HoldingTheButtonOnASwitchTogglesItAgainAndAgain) {
  std::vector<int> states;
  step([](pc::Pc& p) { press_left_at(p, 560, 24); });
  for (int ms = 0; ms < 1500; ++ms) step([&](pc::Pc&) { states.push_back(prog->ONOFF[16]); });
  release();
  leave_editor();
  ASSERT_TRUE(edit());
  const std::vector<int> went = changes(states);
  ASSERT_GE(went.size(), 5u);
  for (size_t i = 0; i < went.size(); ++i) EXPECT_EQ(went[i], i % 2 == 0 ? 0 : 1) << i;
  EXPECT_EQ(attr(71, 4), prog->ONOFF[16] ? 0x19 : 0x4C) << "the header shows the last state";
  EXPECT_EQ(attr(67, 4), 0x19) << "track 15 still on";
}

TEST_F(MouseEditorTest, AClickBetweenTwoBlocksOnlyRedrawsTheHeader) {
  step([](pc::Pc& p) { press_left_at(p, 200, 56); });  // a first click keeps the editor
  release();
  step([](pc::Pc& p) { press_left_at(p, 96, 24); });
  release();
  leave_editor();
  ASSERT_TRUE(edit());
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(prog->ONOFF[k], 1) << k;
  EXPECT_EQ(prog->CH, 16) << "the editor stayed until Alt-Q";
}

TEST_F(MouseEditorTest, FirstWaitRule) {
  // A click on no target during the first wait returns to the command loop.
  step([](pc::Pc& p) { press_left_at(p, 600, 100); });
  release();
  ASSERT_TRUE(edit());
  EXPECT_EQ(prog->CH, 255);
  EXPECT_EQ(prog->VA, 0);
  // After a click that keeps the editor the same click only redraws.
  step([](pc::Pc& p) { press_left_at(p, 200, 56); });
  release();
  step([](pc::Pc& p) { press_left_at(p, 600, 100); });
  release();
  leave_editor();
  ASSERT_TRUE(edit());
  EXPECT_EQ(prog->CH, 16);
}

TEST_F(MouseEditorTest, DeletRowRunsNothingAndTheLoopRebuildsTheScreen) {
  prog->N[0][1] = 60;
  step([](pc::Pc& p) { press_left_at(p, 16, 48); });
  release();
  bool going_on = false;
  ASSERT_TRUE(run([&] { going_on = prog->command_pass(); }));
  EXPECT_TRUE(going_on);
  EXPECT_EQ(prog->CH, 255);
  EXPECT_EQ(prog->N[0][1], 60) << "no delete";
}

TEST_F(MouseEditorTest, ANewSongNameShowsInTheHeaderAfterTheRebuild) {
  step([](pc::Pc& p) { press_left_at(p, 300, 0); });
  release();
  type("TOOLONGNM\r");
  type("NEWSONG\r");
  step([](pc::Pc&) {});
  ASSERT_TRUE(run([&] { prog->command_pass(); }));
  EXPECT_EQ(prog->NAME, "NEWSONG");
  run([&] { prog->command_pass(); });  // the next pass waits in the editor
  EXPECT_EQ(text(30, 1, 29), " Song name for edit : NEWSONG");
}

// An extended key answering "What? Press return..." while the left button
// is held on a cell: the key acts whole, the held button runs as a held
// button does, and once it is let go the editor takes keys again.
TEST_F(MouseEditorTest, AnExtendedKeyAtTheQuestionWithTheButtonHeldLeavesNothingBehind) {
  struct Case {
    uint8_t scan;
    std::function<bool(const Program&)> acted;
  };
  const Case cases[] = {
      {key::kUp, [](const Program&) { return true; }},  // a left-behind 72 would open the help
      {key::kPgDn, [](const Program& p) { return p.SIVU == 2; }},
      {key::kF10 - 1, [](const Program& p) { return p.ONOFF[9] == 0; }},
  };
  for (const Case& c : cases) {
    fresh();
    SCOPED_TRACE(c.scan);
    type("c4x");
    step([](pc::Pc& p) { press_left_at(p, 200, 56); });
    press(c.scan);
    bool acted = false;
    step([&](pc::Pc&) { acted = c.acted(*prog); });
    for (int ms = 0; ms < 1000; ++ms) step([](pc::Pc&) {});  // held for a second
    release();
    press(key::kHome);
    type("d4");
    leave_editor();
    ASSERT_TRUE(edit());
    EXPECT_TRUE(acted);
    EXPECT_EQ(prog->N[0][1], 74);  // D of octave 4, over the C typed first
    EXPECT_EQ(prog->Y1, 1);
    EXPECT_EQ(prog->CH, key::kAltQ);
  }
}

// The guard of the scripted host: a loop that keeps finding a key and never
// takes it, with no time passing, fails the test instead of hanging it.
TEST_F(MouseEditorTest, ALoopThatSpinsOnAWaitingKeyFailsTheTest) {
  pc.keyboard.push_char('x');
  bool ended = true;
  EXPECT_NONFATAL_FAILURE(ended = run([&] {
                            while (pc.key_waiting()) {
                            }
                          }),
                          "the program spins");
  EXPECT_FALSE(ended);
}

TEST_F(MouseEditorTest, AMouseLostAfterStartUpEndsTheProgramWithCode1) {
  make_program();
  // The introduction waits for a key; meanwhile the driver goes away.
  step([](pc::Pc& p) {
    p.mouse.set_installed(false);
    p.keyboard.push_char(' ');
  });
  EXPECT_EQ(run_program(), 1);
  const std::string message = "                               Mouse not found ";
  EXPECT_EQ(text(1, 1, static_cast<int>(message.size())), message);
  EXPECT_EQ(row(2), std::string(80, ' '));
}

TEST_F(MouseEditorTest, WithoutAMouseTheEditorWorksByKeys) {
  make_program();
  pc.mouse.set_installed(false);
  step([](pc::Pc& p) { p.keyboard.push_char(' '); });  // the introduction
  press(key::kDown);
  press(key::kRight);
  step([](pc::Pc& p) { press_left_at(p, 200, 56); });  // nobody listens
  key('\r');
  EXPECT_EQ(run_program(), -1);
  EXPECT_EQ(prog->A, 0);
  EXPECT_EQ(prog->X1, 2);
  EXPECT_EQ(prog->Y1, 1);
  EXPECT_FALSE(pc.mouse.pointer_visible());
}

}  // namespace
}  // namespace test
