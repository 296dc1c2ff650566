// The pattern editor's screen: command column, frames, track header and
// switches, page lines with the cursor and table changes, beat column and
// status line.
#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t kCursorCell = 0x40;  // black on red
constexpr uint8_t kTableCell = 0x20;   // black on green
constexpr uint8_t kPlainCell = 0x30;   // black on cyan
constexpr uint8_t kSwitchOn = 0x19;    // light blue on blue
constexpr uint8_t kSwitchOff = 0x4C;   // light red on red

class EditorScreenTest : public ProgramTest {
 protected:
  EditorScreenTest() {
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->INITIALIZE();
  }
  // Runs the editor until the script runs out; it must still be waiting.
  void open_editor() {
    ASSERT_FALSE(run([&] { prog->EDIT1(); }));
  }
  std::string beat(int line) { return text(75, 5 + line, 5); }
};

TEST_F(EditorScreenTest, AfterAResetTheCursorIsOnTrackOneLineZero) {
  open_editor();
  EXPECT_EQ(text(9, 3, 71), "  1   2   3   4   5   6   7   8   9   10  11  12  13  14  15  16  Beat ");
  EXPECT_EQ(attr(9, 3), 0x07);
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(ch(4 * k + 7, 4), 221) << k;
    EXPECT_EQ(attr(4 * k + 7, 4), kSwitchOn) << k;
    EXPECT_EQ(attr(4 * k + 6, 4) & 0x70, 0x00) << k;  // blanks on black
  }
  EXPECT_EQ(text(10, 5, 3), " - ");
  for (int c = 10; c <= 12; ++c) EXPECT_EQ(attr(c, 5), kCursorCell);
  EXPECT_EQ(attr(14, 5), kPlainCell);  // track 2 of the cursor line
  EXPECT_EQ(attr(10, 6), kPlainCell);  // track 1 of line 1
  EXPECT_EQ(attr(13, 5), 0x00);        // the gap between two tracks
  EXPECT_EQ(text(70, 20, 3), " - ");
  for (int line = 0; line <= 15; ++line) {
    const std::string number = std::to_string(line);
    EXPECT_EQ(beat(line), number + std::string(5 - number.size(), ' ')) << line;
  }
  EXPECT_EQ(attr(75, 5), 0x8F);  // blinking white on the cursor line
  EXPECT_EQ(attr(75, 6), 0x0F);
  EXPECT_EQ(row(21).substr(8, 71), std::string(71, ' '));
  EXPECT_EQ(attr(40, 21), 0x00);
}

TEST_F(EditorScreenTest, CommandColumnAndFrames) {
  open_editor();
  const std::string bar(1, char(186));
  EXPECT_EQ(text(1, 3, 7), bar + " ALT " + bar);
  EXPECT_EQ(attr(3, 3), 0x74);
  const char* labels[] = {" Play", " Delet", " Build", " MI/SB", " Copy", " Table", " Load", " Write"};
  for (int i = 0; i < 8; ++i) {
    const int r = 5 + 2 * i;
    const std::string label = labels[i];
    EXPECT_EQ(text(2, r, static_cast<int>(label.size()) - 1), label.substr(1)) << r;
    EXPECT_EQ(attr(2, r), 0x6C) << r;  // the initial in light red
    EXPECT_EQ(attr(3, r), 0x6E) << r;
    EXPECT_EQ(text(2, r + 1, 5), "     ") << r;
  }
  EXPECT_EQ(attr(4, 6), 0x6E);
  EXPECT_EQ(text(2, 22, 5), "INS..");
  EXPECT_EQ(text(2, 23, 5), "H-elp");
  EXPECT_EQ(attr(2, 22), 0x79);
  EXPECT_EQ(ch(1, 2), 201);
  EXPECT_EQ(ch(7, 2), 187);
  EXPECT_EQ(ch(1, 21), 201);  // the lower frame's corner over the upper one
  EXPECT_EQ(ch(1, 24), 200);
  // Editor frame and status frame.
  EXPECT_EQ(ch(8, 2), 201);
  EXPECT_EQ(ch(80, 2), 187);
  EXPECT_EQ(ch(8, 10), 186);
  EXPECT_EQ(ch(80, 10), 186);
  EXPECT_EQ(ch(8, 22), 201);
  EXPECT_EQ(ch(40, 22), 205);
  EXPECT_EQ(ch(80, 24), 188);
  EXPECT_EQ(attr(40, 22), 0x70);
}

TEST_F(EditorScreenTest, StatusLine) {
  open_editor();
  EXPECT_EQ(text(9, 23, 19), "  Page 1  Speed 80 ");
  EXPECT_EQ(text(28, 23, 14), "  Memory free ");
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ch(42, 23))));
  EXPECT_EQ(text(48, 23, 22), " Wait note or command ");
  EXPECT_EQ(attr(9, 23), 0x71);
  EXPECT_EQ(attr(79, 23), 0x71);
}

// A notice of the host (a MIDI server gone) takes the prompt's place while
// the editor waits, in the status line's colours, until the next key.
TEST_F(EditorScreenTest, HostNoticeStandsInThePromptsPlaceUntilTheNextKey) {
  host.then([&](pc::Pc&) { host.notice = "JACK gone: MIDI none"; });
  open_editor();
  EXPECT_EQ(text(48, 23, 23), " JACK gone: MIDI none  ");
  EXPECT_EQ(attr(48, 23), 0x71);
  EXPECT_EQ(text(9, 23, 19), "  Page 1  Speed 80 ");
  press(key::kDown);
  open_editor();
  EXPECT_EQ(text(48, 23, 23), " Wait note or command  ");
}

TEST_F(EditorScreenTest, LongPageAndSpeedPushTheMemoryTextRight) {
  prog->SIVU = 125;
  prog->SPEED = 254;
  open_editor();
  EXPECT_EQ(text(9, 23, 21), "  Page 125  Speed 254");
  EXPECT_EQ(text(30, 23, 14), "  Memory free ");
  EXPECT_NE(ch(44, 23), ' ');  // a figure, shortened to fit before the prompt
  EXPECT_EQ(text(48, 23, 22), " Wait note or command ");
}

TEST_F(EditorScreenTest, PageOneHundredTwentyFiveShowsItsRowNumbers) {
  prog->SIVU = 125;
  prog->N[1999][16] = 60;
  open_editor();
  EXPECT_EQ(beat(0), "1984 ");
  EXPECT_EQ(beat(15), "1999 ");
  EXPECT_EQ(text(70, 20, 3), "C 3");
}

TEST_F(EditorScreenTest, TableChangeRowIsGreenWithArrowAndTable) {
  prog->N[2][17] = 1;
  prog->N[2][18] = 7;
  prog->Y1 = 2;
  prog->X1 = 5;
  open_editor();
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(attr(4 * k + 6, 7), k == 5 ? kCursorCell : kTableCell) << k;
  EXPECT_EQ(attr(13, 7), 0x00);
  EXPECT_EQ(beat(2), std::string(1, char(26)) + "7   ");
  EXPECT_EQ(attr(75, 7), 0x09);  // light blue, no blink on the cursor line
  EXPECT_EQ(attr(76, 7), 0x09);
  EXPECT_EQ(attr(10, 6), kPlainCell);
}

TEST_F(EditorScreenTest, UnknownRowCommandLeavesTheBeatColumnEmpty) {
  prog->N[4][17] = 77;
  prog->N[9][17] = 0;
  open_editor();
  EXPECT_EQ(beat(4), "     ");
  EXPECT_EQ(beat(9), "     ");
  EXPECT_EQ(attr(75, 9), 0x00);
  EXPECT_EQ(attr(10, 9), kPlainCell);
  EXPECT_EQ(beat(5), "5    ");
}

TEST_F(EditorScreenTest, TrackSwitchedOffShowsRed) {
  prog->ONOFF[3] = 0;
  open_editor();
  EXPECT_EQ(attr(19, 4), kSwitchOff);
  EXPECT_EQ(attr(15, 4), kSwitchOn);
  EXPECT_EQ(attr(23, 4), kSwitchOn);
}

TEST_F(EditorScreenTest, NoteTextsInTheirCells) {
  prog->N[3][1] = 72;
  prog->N[3][2] = 255;
  prog->N[3][16] = 121;
  prog->N[0][2] = 25;
  open_editor();
  EXPECT_EQ(text(10, 8, 3), "C 4");
  EXPECT_EQ(text(14, 8, 3), std::string(" ") + char(14) + " ");
  EXPECT_EQ(text(70, 8, 3), "   ");
  EXPECT_EQ(text(14, 5, 3), "C#0");
}

TEST_F(EditorScreenTest, LaterPassesRedrawWithoutClearing) {
  step([](pc::Pc& p) {
    p.screen.put(9, 21, {'Z', 0x07});  // the blank row is cleared only once
    p.screen.put(4, 8, {'Q', 0x07});   // nor is the command column redrawn
    p.screen.put(10, 6, {'#', 0x07});  // a cell is
    p.keyboard.push_extended(key::kDown);
  });
  open_editor();
  EXPECT_EQ(ch(9, 21), 'Z');
  EXPECT_EQ(ch(4, 8), 'Q');
  EXPECT_EQ(text(10, 6, 3), " - ");
  EXPECT_EQ(attr(10, 6), kCursorCell);
  EXPECT_EQ(attr(10, 5), kPlainCell);
  EXPECT_EQ(attr(75, 6), 0x8F);
  EXPECT_EQ(attr(75, 5), 0x0F);
}

TEST_F(EditorScreenTest, EntryDrawsTheFrameWhateverTheLastScreenLeftInVa) {
  prog->VA = 6;  // the arrangement editor's end mark
  open_editor();
  EXPECT_EQ(ch(8, 2), 201);
  EXPECT_EQ(ch(80, 10), 186);
}

TEST_F(EditorScreenTest, WithAMouseTheEntryParksThePointerAndAClickSelectsACell) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  int parked_x = 0, parked_y = 0;
  bool shown = false;
  step([&](pc::Pc& p) {
    parked_x = p.mouse.x();
    parked_y = p.mouse.y();
    shown = p.mouse.pointer_visible();
    p.mouse.host_move(200, 56);  // track 5, line 3
    p.mouse.host_buttons(true, false);
  });
  step([](pc::Pc& p) { p.mouse.host_buttons(false, false); });
  step([](pc::Pc&) {});  // the editor's next pass draws the cursor there
  open_editor();
  EXPECT_EQ(parked_x, 64);
  EXPECT_EQ(parked_y, 16);
  EXPECT_TRUE(shown);
  EXPECT_EQ(prog->X1, 5);
  EXPECT_EQ(prog->Y1, 3);
  EXPECT_EQ(attr(26, 8), 0x40);
  EXPECT_EQ(attr(10, 5), 0x30);
}

TEST_F(EditorScreenTest, WithoutAMouseThePointerIsLeftAlone) {
  pc.mouse.set_installed(true);  // a driver, but the program does not use it
  prog->A = 0;
  pc.mouse.host_move(200, 56);
  pc.mouse.host_buttons(true, false);
  open_editor();
  EXPECT_FALSE(pc.mouse.pointer_visible());
  EXPECT_EQ(pc.mouse.x(), 200);
  EXPECT_EQ(prog->X1, 1);
  EXPECT_EQ(prog->N1, 0);
}

}  // namespace
}  // namespace test
