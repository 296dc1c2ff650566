// The pattern editor's click dispatcher, called as the editor's wait loop
// calls it: with the click position and the buttons in HX, HY, N1, N2 and
// the page area as the console window.
#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t kUnchanged = 7;  // a VA no target would leave

// Each test starts from reset(). click() carries one press from the mouse driver into HX, HY, N1
// and N2, then runs HIIRUMENEE to its end.
class MouseDispatchTest : public ProgramTest {
 protected:
  MouseDispatchTest() { reset(); }

  // Called again between the cases of a loop, so that no cursor, switch or VA from one click
  // carries into the next.
  void reset() {
    pc.mouse.set_installed(true);
    prog->NOLLAUS();
    prog->A = 1;
    prog->HVA = 1;
    prog->VA = kUnchanged;
    prog->DAY = 0;
    // The order matters: CLRSCR clears just the current window, so the whole screen is wiped
    // before the window shrinks to the page area.
    prog->con.WINDOW(1, 1, 80, 25);
    prog->con.TEXTATTR = 0x07;
    prog->con.CLRSCR();
    prog->con.WINDOW(9, 5, 79, 24);
    prog->con.TEXTATTR = 0x03;
  }

  // A left click at (x, y), the right button as given. The driver keeps
  // its pointer on cell corners; the exact pixel goes into HX, HY, so the
  // in-between edges of the tracks can be tried as well.
  bool click(int x, int y, bool right = false) {
    // LUETILA has to come after the host's move and press, as it reads them, and before HX and HY
    // are set, as it would overwrite them. For x = 97 the driver reports 96, while the dispatcher
    // gets 97.
    pc.mouse.host_move(x, y);
    pc.mouse.host_buttons(true, right);
    prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
    prog->HX = static_cast<int16_t>(x);
    prog->HY = static_cast<int16_t>(y);
    step([](pc::Pc& p) { p.mouse.host_buttons(false, false); });  // let go
    return run([&] { prog->HIIRUMENEE(); });
  }
};

TEST_F(MouseDispatchTest, ClickOnACellMovesTheCursorAndThePointerOneRowDown) {
  prog->SIVU = 7;
  pc.keyboard.push_char('x');
  ASSERT_TRUE(click(200, 56));
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(prog->SIVU, 7);
  EXPECT_EQ(pc.mouse.x(), 200);
  EXPECT_EQ(pc.mouse.y(), 64);
  EXPECT_EQ(prog->VA, 1);
  EXPECT_EQ(prog->HVA, 0);
  EXPECT_EQ(prog->CH, 255);
  EXPECT_FALSE(pc.keyboard.has_key()) << "the type-ahead is flushed";
}

TEST_F(MouseDispatchTest, TracksAndLinesOfThePageArea) {
  struct Case {
    int x, y;
    int track, line;
  };
  // From track 2 on, track k begins at x = 32 * k + 34: 98 for track 2, 130 for track 3, 546 for
  // track 16. The pairs 97/98, 129/130, 161 and 545/546 try both sides of these edges. The line is
  // y / 8 - 4.
  const std::vector<Case> cases = {
      {72, 32, 1, 0},  {97, 40, 1, 1},     {98, 48, 2, 2},     {129, 64, 2, 4},  {130, 72, 3, 5},
      {161, 80, 3, 6}, {514, 144, 15, 14}, {545, 152, 15, 15}, {546, 96, 16, 8}, {568, 120, 16, 11},
  };
  for (const Case& c : cases) {
    reset();
    prog->N2 = 0;
    ASSERT_TRUE(click(c.x, c.y));
    EXPECT_EQ(prog->X1, c.track) << c.x;
    EXPECT_EQ(prog->Y1, c.line) << c.y;
    EXPECT_EQ(prog->VA, 1);
  }
}

TEST_F(MouseDispatchTest, ClicksBesideThePageAreaHitNothing) {
  for (auto [x, y] : std::vector<std::pair<int, int>>{{569, 56}, {200, 160}, {64, 56}, {600, 100}, {200, 176}}) {
    reset();
    prog->X1 = 9;
    prog->Y1 = 9;
    ASSERT_TRUE(click(x, y));
    EXPECT_EQ(prog->X1, 9) << x << "," << y;
    EXPECT_EQ(prog->Y1, 9) << x << "," << y;
    EXPECT_EQ(prog->VA, kUnchanged) << x << "," << y;
    EXPECT_EQ(prog->HVA, 0);
    EXPECT_EQ(prog->CH, 255);
    EXPECT_EQ(pc.mouse.y(), y / 8 * 8) << "the pointer stays";
  }
}

TEST_F(MouseDispatchTest, WithTheRightButtonHeldThePointerStays) {
  ASSERT_TRUE(click(200, 56, true));
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(pc.mouse.y(), 56);
}

TEST_F(MouseDispatchTest, SwitchBlocksToggleAndTheGapsOnlyRedraw) {
  ASSERT_TRUE(click(560, 24));
  EXPECT_EQ(prog->ONOFF[16], 0);
  EXPECT_EQ(prog->VA, 1);
  EXPECT_EQ(prog->DAY, 1);
  ASSERT_TRUE(click(560, 24));
  EXPECT_EQ(prog->ONOFF[16], 1);
  ASSERT_TRUE(click(80, 24));
  EXPECT_EQ(prog->ONOFF[1], 0);
  // 88 and 96 lie between the blocks at 80 and 112, so they set DAY without switching a track. 568
  // is past the last block and leaves DAY alone.
  for (int x : {96, 88, 568}) {
    prog->DAY = 0;
    const auto before = prog->ONOFF;
    ASSERT_TRUE(click(x, 24));
    for (int k = 1; k <= 16; ++k) EXPECT_EQ(prog->ONOFF[k], before[k]) << x;
    EXPECT_EQ(prog->DAY, x == 568 ? 0 : 1) << x;
  }
  // Track 1 is still off from the click above, so the loop covers both directions: 1 goes on, 16
  // goes off.
  for (int k = 1; k <= 16; ++k) {
    const int x = 32 * k + 48;
    const uint8_t was = prog->ONOFF[k];
    ASSERT_TRUE(click(x, 24));
    EXPECT_EQ(prog->ONOFF[k], was ? 0 : 1) << k;
  }
}

TEST_F(MouseDispatchTest, ASwitchAboveOneIsClearedByAnySwitchClick) {
  prog->ONOFF[3] = 2;
  // 96 is a gap, and track 3's own block is at 32 * 3 + 48 = 144, so the clearing does not depend
  // on which switch was hit.
  ASSERT_TRUE(click(96, 24));
  EXPECT_EQ(prog->ONOFF[3], 0);
}

TEST_F(MouseDispatchTest, EveryClickInTheCommandColumnReturnsToTheCommandLoop) {
  for (auto [x, y] : std::vector<std::pair<int, int>>{{8, 48}, {47, 48}, {24, 40}, {24, 184}, {24, 0}}) {
    reset();
    const uint8_t row_command = prog->N[0][17];
    ASSERT_TRUE(click(x, y));
    EXPECT_EQ(prog->VA, 0) << x << "," << y;
    EXPECT_EQ(prog->HVA, 0);
    EXPECT_EQ(prog->CH, 255);
    EXPECT_EQ(prog->N[0][17], row_command);
  }
}

TEST_F(MouseDispatchTest, InsRowTogglesTheTableChangeOfTheCursorsRow) {
  prog->SIVU = 2;
  prog->Y1 = 4;
  prog->TABLE = 5;
  ASSERT_TRUE(click(16, 168));
  EXPECT_EQ(prog->N[20][17], 1);
  EXPECT_EQ(prog->N[20][18], 5);
  EXPECT_EQ(prog->VA, 0);
  ASSERT_TRUE(click(16, 168));
  EXPECT_EQ(prog->N[20][17], 254);
  EXPECT_EQ(prog->N[20][18], 0);
}

TEST_F(MouseDispatchTest, PlayShowsTheStopHintAndThePlayerSeesTheRightButtonAtTheEntrysEnd) {
  // Track 1 plays on FM channel 1 after a reset.
  prog->N[5][1] = 60;   // page 1, played while the button is already down
  prog->N[16][1] = 62;  // page 2, never reached
  prog->NAYTAKURSORI();
  pc.mouse.host_move(16, 32);
  pc.mouse.host_buttons(true, true);
  prog->LUETILA(prog->HX, prog->HY, prog->N1, prog->N2);
  std::string hint;
  // Starts true, so the test fails if the step at 1 ms never runs.
  bool pointer_shown_while_playing = true;
  // Only the left button is let go. The right one stays down into the play, yet page 1 still
  // sounds its row 5 before the player stops.
  pc.mouse.host_buttons(false, true);
  host.at(1, [&](pc::Pc& p) {
    hint = p.screen.row_text(5).substr(8, 31);
    pointer_shown_while_playing = p.mouse.pointer_visible();
  });
  step([](pc::Pc& p) { p.mouse.host_buttons(false, false); });
  ASSERT_TRUE(run([&] { prog->HIIRUMENEE(); }));
  EXPECT_EQ(hint, " Mouse button 2 - stop play... ");
  EXPECT_FALSE(pointer_shown_while_playing);
  int key_ons = 0;
  for (const FmWrite& w : fm.writes)
    if (w.reg == 0xB0 && (w.value & 0x20)) ++key_ons;
  EXPECT_EQ(key_ons, 1) << "only the note of page 1";
  EXPECT_EQ(prog->PLAYLASKURI, 0);
  EXPECT_EQ(prog->VA, 0);
}

TEST_F(MouseDispatchTest, SongNameOfNineCharactersIsRefusedAndEightAreTaken) {
  type("ABCDEFGHI\r");
  type("ABCDEFGH\r");
  ASSERT_TRUE(click(240, 0));
  EXPECT_EQ(prog->NAME, "ABCDEFGH");
  EXPECT_EQ(prog->VA, 0);
  EXPECT_EQ(prog->HVA, 0);
  EXPECT_TRUE(host.script_done()) << "both names were read";
  // The prompt is 17 characters, followed by the eight of the name and one blank.
  EXPECT_EQ(text(9, 5, 17 + 9), " New song name : ABCDEFGH ");
  EXPECT_EQ(row(6).substr(8, 20), std::string(20, ' ')) << "the refused name was cleared away";
}

TEST_F(MouseDispatchTest, SongNameWithAPathCharacterIsAskedAgain) {
  for (const char* bad : {"..\\x", "a/b", "c:x", "song.x"}) {
    reset();
    type(std::string(bad) + "\r");
    type("ok\r");
    ASSERT_TRUE(click(464, 8));
    EXPECT_EQ(prog->NAME, "ok") << bad;
  }
}

TEST_F(MouseDispatchTest, AnEmptyLineKeepsTheSongName) {
  // VA still becomes 0, so an empty answer counts as a handled click, unlike a miss.
  type("\r");
  ASSERT_TRUE(click(300, 0));
  EXPECT_EQ(prog->NAME, "Temp");
  EXPECT_EQ(prog->VA, 0);
}

TEST_F(MouseDispatchTest, SongNameTheWriterWouldRefuseIsAskedAgain) {
  // A blank, the two DOS wildcards and a DOS device name: all short enough, so length is not what
  // refuses them.
  for (const char* bad : {"MY SONG", "A*", "S?NG", "CON"}) {
    reset();
    type(std::string(bad) + "\r");
    type("MY-SONG\r");
    ASSERT_TRUE(click(300, 0));
    EXPECT_EQ(prog->NAME, "MY-SONG") << bad;
  }
}

TEST_F(MouseDispatchTest, SongNameTargetEdges) {
  // Each point is one cell outside the target: 240 and 464 hit in the tests above, as does y = 8.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{232, 0}, {472, 0}, {300, 16}}) {
    reset();
    ASSERT_TRUE(click(x, y));
    EXPECT_EQ(prog->NAME, "Temp") << x << "," << y;
    EXPECT_EQ(prog->VA, kUnchanged);
  }
}

}  // namespace
}  // namespace test
