// The mouse layer over the driver: reset, show and hide, reading position
// and buttons, parking the pointer, and the start-up and editor-entry checks.
#include "tests/harness.h"

namespace test {
namespace {

const std::string kFound = "                            Found compatible mouse ";
const std::string kNotFound = "                               Mouse not found ";

class MouseDriverTest : public ProgramTest {
 protected:
  void whole_screen() {
    prog->con.WINDOW(1, 1, 80, 25);
    prog->con.TEXTATTR = 0x07;
    prog->con.CLRSCR();
  }
  int row_holding(const std::string& needle) {
    for (int r = 1; r <= 25; ++r)
      if (row(r).find(needle) != std::string::npos) return r;
    return 0;
  }
};

TEST_F(MouseDriverTest, ResetAnswersWhetherADriverIsInstalled) {
  EXPECT_EQ(prog->ALUSTAHIIRI(), 0);
  pc.mouse.set_installed(true);
  EXPECT_NE(prog->ALUSTAHIIRI(), 0);
}

TEST_F(MouseDriverTest, ShowAndHideAreCountedAndTheResetHides) {
  pc.mouse.set_installed(true);
  prog->ALUSTAHIIRI();
  EXPECT_FALSE(pc.mouse.pointer_visible());
  prog->NAYTAKURSORI();
  EXPECT_TRUE(pc.mouse.pointer_visible());
  prog->KATKEKURSORI();
  prog->KATKEKURSORI();
  prog->NAYTAKURSORI();
  EXPECT_FALSE(pc.mouse.pointer_visible()) << "two hides need two shows";
  prog->NAYTAKURSORI();
  EXPECT_TRUE(pc.mouse.pointer_visible());
  prog->ALUSTAHIIRI();
  EXPECT_FALSE(pc.mouse.pointer_visible());
}

TEST_F(MouseDriverTest, ReadGivesPositionAndTheTwoButtonBits) {
  pc.mouse.set_installed(true);
  pc.mouse.host_move(200, 56);
  struct Case {
    bool left, right;
    int16_t n1, n2;
  };
  for (const Case& c :
       std::vector<Case>{{false, false, 0, 0}, {true, false, 1, 0}, {false, true, 0, 1}, {true, true, 1, 1}}) {
    pc.mouse.host_buttons(c.left, c.right);
    prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
    EXPECT_EQ(prog->HX, 200);
    EXPECT_EQ(prog->HY, 56);
    EXPECT_EQ(prog->N1, c.n1);
    EXPECT_EQ(prog->N2, c.n2);
  }
}

TEST_F(MouseDriverTest, AQuickLeftClickBetweenTwoReadsIsReadOnce) {
  pc.mouse.set_installed(true);
  pc.mouse.host_buttons(true, false);
  pc.mouse.host_buttons(false, false);
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  EXPECT_EQ(prog->N1, 1);
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  EXPECT_EQ(prog->N1, 0);
  // A press that was read ends with its release; the right button is
  // only ever what is held.
  pc.mouse.host_buttons(true, false);
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  pc.mouse.host_buttons(false, true);
  pc.mouse.host_buttons(false, false);
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  EXPECT_EQ(prog->N1, 0);
  EXPECT_EQ(prog->N2, 0);
  // The reset forgets a click nobody read.
  pc.mouse.host_buttons(true, false);
  pc.mouse.host_buttons(false, false);
  prog->ALUSTAHIIRI();
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  EXPECT_EQ(prog->N1, 0);
}

TEST_F(MouseDriverTest, WithoutADriverTheReadLeavesItsArgumentsAlone) {
  prog->HX = 17;
  prog->HY = 33;
  prog->N1 = 0;
  prog->N2 = 0;
  pc.mouse.host_buttons(true, true);  // nobody listens
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  EXPECT_EQ(prog->HX, 17);
  EXPECT_EQ(prog->HY, 33);
  EXPECT_EQ(prog->N1, 0);
  EXPECT_EQ(prog->N2, 0);
  prog->KATKEKURSORI();  // has no effect: one show is enough once installed
  pc.mouse.set_installed(true);
  prog->NAYTAKURSORI();
  EXPECT_TRUE(pc.mouse.pointer_visible());
}

TEST_F(MouseDriverTest, ParkingPutsThePointerAtColumn9Row3) {
  pc.mouse.set_installed(true);
  pc.mouse.host_move(400, 160);
  prog->HEIVAAHIIRI();
  EXPECT_EQ(pc.mouse.x(), 64);
  EXPECT_EQ(pc.mouse.y(), 16);
}

TEST_F(MouseDriverTest, ShowAndReadTogether) {
  pc.mouse.set_installed(true);
  prog->ALUSTAHIIRI();
  pc.mouse.host_move(312, 96);
  pc.mouse.host_buttons(false, true);
  prog->HIIRULAINEN();
  EXPECT_TRUE(pc.mouse.pointer_visible());
  EXPECT_EQ(prog->HX, 312);
  EXPECT_EQ(prog->HY, 96);
  EXPECT_EQ(prog->N1, 0);
  EXPECT_EQ(prog->N2, 1);
}

TEST_F(MouseDriverTest, StartUpDetectionWritesItsMessageAndTwoLineEnds) {
  for (bool installed : {true, false}) {
    make_program();
    pc.mouse.set_installed(installed);
    whole_screen();
    prog->A = installed ? 0 : 1;
    prog->con.GOTOXY(1, 4);
    prog->NAPPAAHIIRI();
    EXPECT_EQ(prog->A, installed ? 1 : 0);
    const std::string& message = installed ? kFound : kNotFound;
    EXPECT_EQ(text(1, 4, static_cast<int>(message.size()) + 1), message + " ");
    EXPECT_EQ(prog->con.WHEREY(), 6);
    EXPECT_EQ(prog->con.WHEREX(), 1);
  }
}

TEST_F(MouseDriverTest, StartUpScreenNamesTheMouseBehindTheCalibration) {
  pc.mouse.set_installed(true);
  ASSERT_TRUE(run([&] { prog->EDITOR(); }));
  EXPECT_EQ(prog->A, 1);
  EXPECT_NE(row_holding("Found compatible mouse"), 0);
  EXPECT_EQ(row_holding("Mouse not found"), 0);
}

TEST_F(MouseDriverTest, EditorEntryKeepsAMouseThatStillAnswers) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  ASSERT_TRUE(run([&] { prog->NOLLAAHIIRU(); }));
  EXPECT_EQ(prog->A, 1);
}

TEST_F(MouseDriverTest, EditorEntryEndsTheProgramWhenTheMouseIsGone) {
  whole_screen();
  prog->con.write("something on the screen");
  prog->A = 1;
  int code = -1;
  try {
    prog->NOLLAAHIIRU();
  } catch (const pc::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(prog->A, 0);
  EXPECT_EQ(text(1, 1, static_cast<int>(kNotFound.size())), kNotFound);
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(prog->con.WHEREY(), 3);
}

TEST_F(MouseDriverTest, TheMouseStaysInUseAfterASongDelete) {
  for (bool installed : {true, false}) {
    make_program();
    pc.mouse.set_installed(installed);
    prog->NOLLAUS();
    EXPECT_EQ(prog->A, 0) << "the reset forgets the mouse";
    prog->A = installed ? 1 : 0;
    key('y');
    ASSERT_TRUE(run([&] { prog->delete_dialog(); }));
    EXPECT_EQ(prog->A, installed ? 1 : 0);
  }
}

}  // namespace
}  // namespace test
