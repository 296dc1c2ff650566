// Frames, the base screen, the reset, the dialogs and the fixed screens.
#include <algorithm>

#include "tests/harness.h"

namespace test {
namespace {

class ShellTest : public ProgramTest {
 protected:
  void clear_screen(uint8_t attribute = 0x07) {
    prog->con.WINDOW(1, 1, 80, 25);
    prog->con.TEXTATTR = attribute;
    prog->con.CLRSCR();
  }
  std::string glyphs(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s.push_back(static_cast<char>(c));
    return s;
  }
};

TEST_F(ShellTest, FrameOfThreeByThree) {
  clear_screen();
  prog->FRAMEWINDOW(10, 5, 12, 7, 0);
  EXPECT_EQ(text(10, 5, 3), glyphs({201, 205, 187}));
  EXPECT_EQ(text(10, 6, 3), glyphs({186, ' ', 186}));
  EXPECT_EQ(text(10, 7, 3), glyphs({200, 205, 188}));
  for (int r = 5; r <= 7; r += 2)
    for (int c = 10; c <= 12; ++c) EXPECT_EQ(attr(c, r), 0x70);
  EXPECT_EQ(attr(11, 6), 0x07);  // the inside keeps what it showed
  EXPECT_EQ(prog->con.window_left(), 10);
  EXPECT_EQ(prog->con.window_bottom(), 7);
  EXPECT_EQ(prog->con.TEXTATTR, 0x70);
}

TEST_F(ShellTest, FramesOfWidthAndHeightTwoHaveNoEdges) {
  clear_screen();
  prog->FRAMEWINDOW(10, 5, 11, 9, 0);  // width 2
  EXPECT_EQ(text(10, 5, 2), glyphs({201, 187}));
  EXPECT_EQ(text(10, 9, 2), glyphs({200, 188}));
  EXPECT_EQ(text(10, 7, 2), glyphs({186, 186}));
  clear_screen();
  prog->FRAMEWINDOW(10, 5, 14, 6, 0);  // height 2
  EXPECT_EQ(text(10, 5, 5), glyphs({201, 205, 205, 205, 187}));
  EXPECT_EQ(text(10, 6, 5), glyphs({200, 205, 205, 205, 188}));
}

TEST_F(ShellTest, BlinkingStyleBlinksOnlyTheSides) {
  clear_screen();
  prog->FRAMEWINDOW(29, 3, 67, 15, 8);
  EXPECT_EQ(attr(29, 3), 0x70);   // corner
  EXPECT_EQ(attr(40, 3), 0x70);   // top edge
  EXPECT_EQ(attr(40, 15), 0x70);  // bottom edge
  EXPECT_EQ(attr(29, 8), 0xF0);   // left side
  EXPECT_EQ(attr(67, 8), 0xF0);   // right side
  EXPECT_EQ(prog->con.TEXTATTR, 0xF0);
}

TEST_F(ShellTest, FrameInTheBottomRightCornerDoesNotScroll) {
  clear_screen();
  prog->con.GOTOXY(1, 1);
  prog->con.write("top row stays");
  prog->FRAMEWINDOW(7, 21, 80, 25, 0);
  EXPECT_EQ(text(1, 1, 13), "top row stays");
  EXPECT_EQ(ch(80, 25), 188);
  EXPECT_EQ(ch(7, 25), 200);
  EXPECT_EQ(ch(80, 21), 187);
}

TEST_F(ShellTest, InitializeDrawsTheBaseScreen) {
  clear_screen(0x4F);
  prog->con.GOTOXY(40, 1);
  prog->con.write("old song name");
  prog->INITIALIZE();
  EXPECT_EQ(row(1), " Sambrelovintrax V.0.3" + std::string(58, ' '));
  EXPECT_EQ(attr(2, 1), 0x06);
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(attr(40, 13), 0x0E);  // yellow kept, background black
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(prog->con.WHEREY(), 25);
  EXPECT_EQ(prog->con.TEXTATTR, 0x06);
}

TEST_F(ShellTest, ResetGivesTheEmptySong) {
  prog->OCTAVE = 9;
  prog->N[17][3] = 60;
  prog->PALET[250] = 0;
  prog->VIIVE = 30;
  prog->NOLLAUS();
  for (int r : {0, 1000, 2000})
    for (int c = 1; c <= 20; ++c) ASSERT_EQ(prog->N[r][c], 254);
  EXPECT_EQ(prog->PALET[1], 1);
  EXPECT_EQ(prog->PALET[124], 124);
  for (int k : {125, 200, 201, 249, 250}) EXPECT_EQ(prog->PALET[k], 125) << k;
  EXPECT_EQ(prog->PALET[0], 0);
  for (int t = 1; t <= 9; ++t) EXPECT_EQ(prog->KAMA[t], t + 16);
  for (int t = 10; t <= 16; ++t) EXPECT_EQ(prog->KAMA[t], t);
  for (int t : {0, 1, 100}) {
    EXPECT_EQ(prog->MUTOS[t][10][1], 40);
    EXPECT_EQ(prog->MUTOS[t][5][1], 0);
  }
  EXPECT_EQ(prog->SPEED, 80);
  EXPECT_EQ(prog->OCTAVE, 4);
  EXPECT_EQ(prog->NAME, "Temp");
  EXPECT_EQ(prog->LOPPU, 125);
  EXPECT_EQ(prog->SIVU, 1);
  EXPECT_EQ(prog->X1, 1);
  EXPECT_EQ(prog->Y1, 0);
  EXPECT_EQ(prog->TABLE, 1);
  EXPECT_EQ(prog->G, 1);
  EXPECT_EQ(prog->X6, 1);
  EXPECT_EQ(prog->VALT, 0);
  for (int t = 1; t <= 16; ++t) EXPECT_EQ(prog->ONOFF[t], 1);
  EXPECT_EQ(prog->XB[5][3], 0);
  // A reset sets no FM register: the chip keeps its voices.
  for (const FmWrite& w : fm.writes) EXPECT_FALSE(w.reg >= 0x20 && w.reg <= 0xF5 && w.reg != 0xBD) << int(w.reg);
}

TEST_F(ShellTest, ResetNeverTouchesTheDrivePrefixOrLastKey) {
  prog->DAR = "D";
  prog->CH = 77;
  prog->HVA = 1;
  prog->NOLLAUS();
  EXPECT_EQ(prog->DAR, "D");
  EXPECT_EQ(prog->CH, 77);
  EXPECT_EQ(prog->HVA, 1);
}

TEST_F(ShellTest, DeleteDialogAnswers) {
  struct Case {
    uint8_t answer;
    bool extended;
    bool resets;
  };
  const std::vector<Case> cases = {
      {'n', false, false}, {27, false, false}, {'y', false, true}, {'Y', false, true}, {72, true, false}};
  for (const Case& c : cases) {
    make_program();
    prog->NOLLAUS();
    prog->N[5][2] = 60;
    if (c.extended) {
      press(c.answer);
    } else {
      key(c.answer);
    }
    ASSERT_TRUE(run([&] { prog->delete_dialog(); }));
    EXPECT_EQ(prog->N[5][2], c.resets ? 254 : 60) << int(c.answer);
    EXPECT_FALSE(pc.keyboard.has_key()) << "an extended answer is read whole";
  }
}

TEST_F(ShellTest, DeleteDialogScreen) {
  prog->NOLLAUS();
  clear_screen();
  std::string question, answer;
  step([&](pc::Pc& p) {
    question = text(10, 11, 24);
    p.keyboard.push_char('y');
    // The answer stands through the pause before the reset.
    host.at(p.now_ms() + 500, [&](pc::Pc&) { answer = text(10, 12, 26); });
  });
  const double before = host.now_ms();
  ASSERT_TRUE(run([&] { prog->delete_dialog(); }));
  EXPECT_EQ(question, " Delete ? Are you sure !");
  EXPECT_EQ(answer, " I destroy everything...  ");
  EXPECT_EQ(attr(11, 11), 0x70);
  EXPECT_GE(host.now_ms() - before, 1000.0);
  // The reset's calibration then reports on rows 2 and 3 of the window.
  EXPECT_EQ(text(10, 11, 17), "  Check counter= ");
  EXPECT_EQ(text(10, 12, 18), "  Offset delay = -");
}

TEST_F(ShellTest, QuitDialogScreenAndAnswers) {
  clear_screen();
  key('x');
  bool quit = true;
  ASSERT_TRUE(run([&] { quit = prog->quit_dialog(); }));
  EXPECT_FALSE(quit);
  EXPECT_EQ(text(10, 11, 44), "                           TERMINATE PROGRAM");
  EXPECT_EQ(attr(40, 11), 0xC0);  // blinking black on red
  EXPECT_EQ(text(10, 13, 49), "                      Are you really sure ? (Y/N)");
  key('y');
  ASSERT_TRUE(run([&] { quit = prog->quit_dialog(); }));
  EXPECT_TRUE(quit);
}

TEST_F(ShellTest, HelpScreenFillsItsWindowAndWaitsForEsc) {
  clear_screen();
  prog->VA = 1;
  type("qx");
  press(key::kUp);
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->HELP(); }));
  EXPECT_EQ(prog->VA, 0);
  EXPECT_FALSE(pc.keyboard.has_key());
  EXPECT_EQ(text(43, 2, 4), "HELP");
  EXPECT_EQ(attr(43, 2), 0x70);
  EXPECT_EQ(text(9, 3, 8), " EDITOR:");
  EXPECT_EQ(attr(9, 3), 0x1E);
  EXPECT_EQ(text(9, 5, 30), " ALT Q   - Quit program       ");
  EXPECT_EQ(attr(10, 5), 0x10);
  EXPECT_EQ(text(9, 23, 40), " Alt S   - Sound edit     |  E X I T   |");
  EXPECT_EQ(ch(8, 2), 201);
  EXPECT_EQ(ch(80, 24), 188);
}

TEST_F(ShellTest, HelpRowsAreTheKeyListWithNotesOnlyWhereThereIsRoom) {
  // Each row's given text; a row marked free may carry a further notice
  // after it, every other row is blank after it up to the window's edge.
  struct Row {
    const char* given;
    bool free;
  };
  const std::vector<Row> rows = {
      {" EDITOR:", false},
      {"                                |  You can use microsoft compatible", false},
      {" ALT Q   - Quit program         |  mouse too. Program check it", false},
      {" A...G   - Note value           |  automatically.", false},
      {" 0...7   - Octave               |  When you use mouse, you should", false},
      {"   \".\"   - Note continue        |  know, that Sambrelovintrax 0.2", false},
      {" Space   - Note off             |  version not use mouse on every", false},
      {" F1..F10 - On/Off 1-10          |  functions !", false},
      {" Sft -\"- - On/Off 11-16         |", false},
      {" Home    - First note           |", true},
      {" Insert  - Table On/Off         |", true},
      {" PgUp    - Page reverse         |", true},
      {" PgDn    - Page forward         |", true},
      {" Alt B   - Goto build           |", true},
      {" Alt C   - Goto copy \"ON\" chs.  |", true},
      {" Alt D   - Delete song (memory) |", true},
      {" Alt L   - Load song            |", true},
      {" Alt P   - Play song            |", false},
      {" Alt T   - Goto table     ______|______", true},
      {" Alt W   - Save song      |   E S C    |", true},
      {" Alt S   - Sound edit     |  E X I T   |", false},
  };
  clear_screen();
  key(key::kEsc);
  ASSERT_TRUE(run([&] { prog->HELP(); }));
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = 3 + static_cast<int>(i);
    const std::string given = rows[i].given;
    if (rows[i].free) {
      EXPECT_EQ(text(9, r, static_cast<int>(given.size())), given) << "row " << i + 1;
    } else {
      EXPECT_EQ(text(9, r, 71), Console::padded(given, 71)) << "row " << i + 1;
    }
  }
}

TEST_F(ShellTest, StartUpShowsCreditsThenWaitsOnTheIntroduction) {
  ASSERT_FALSE(run([&] { prog->startup(); }));  // waits for a key
  EXPECT_EQ(text(3, 5, 36), "  This program is so beautiful...   ");
  EXPECT_EQ(text(3, 21, 37), "         Press any key to continue...");
  EXPECT_EQ(attr(5, 5), 0x1F);
  EXPECT_EQ(attr(59, 22), 0x1F);
  EXPECT_EQ(ch(2, 3), 201);
  EXPECT_EQ(prog->HVA, 1);
  EXPECT_EQ(prog->DAR, "C");
}

TEST_F(ShellTest, StartUpScreenShowsTheOutputsAndTroubleBelowTheMouseLine) {
  write_file("editor/sound/TINY.bn0", {1, 2, 3});
  ProgramOptions options;
  options.device_notices = {"    Audio: test device", "    MIDI: off"};
  make_program(options);
  prog->VALT = 1;
  const double before = host.now_ms();
  ASSERT_TRUE(run([&] { prog->EDITOR(); }));
  EXPECT_NE((row(18) + row(19)).find("Mouse not found"), std::string::npos);
  EXPECT_EQ(text(1, 20, 22), "    Audio: test device");
  EXPECT_EQ(text(1, 21, 13), "    MIDI: off");
  EXPECT_NE(row(22).find("TINY"), std::string::npos);
  EXPECT_EQ(text(30, 16, 17), "  Check counter= ");
  // The trouble stays up a while before the introduction.
  EXPECT_GE(host.now_ms() - before, 3000.0 + 300 * 10);
}

// A new song sounds at once: after the start-up reset, and after Alt-D,
// the nine FM channels hold the sound table 1 names (sound 0), loaded into
// the chip, and the song counts as untouched. The reset alone leaves the
// chip as it is.
TEST_F(ShellTest, ANewSongHasTableOnesVoicesInTheChannels) {
  std::vector<uint8_t> sound(52, 0);
  for (int k = 0; k < 11; ++k) sound[36 + k] = static_cast<uint8_t>(0x21 + k);
  write_file("editor/sound/FIRST.bn0", sound);
  make_program();
  const auto written = [&](uint8_t reg, uint8_t value) {
    return std::any_of(fm.writes.begin(), fm.writes.end(),
                       [&](const test::FmWrite& w) { return w.reg == reg && w.value == value; });
  };
  const auto expect_table_one_voices = [&](const char* after) {
    for (int channel = 1; channel <= 9; ++channel)
      for (int k = 1; k <= 11; ++k) ASSERT_EQ(prog->XB[channel][k], 0x20 + k) << after << ", channel " << channel;
    // Modulator 0x20 of channels 1 and 9 (operator slots 0x00 and 0x12),
    // and the connection byte 0xC0 of channel 9.
    EXPECT_TRUE(written(0x20, 0x21)) << after;
    EXPECT_TRUE(written(0x32, 0x21)) << after;
    EXPECT_TRUE(written(0xC8, 0x2B)) << after;
    EXPECT_FALSE(prog->song_needs_rescue()) << after;
    EXPECT_EQ(prog->G, 1) << after;
    EXPECT_EQ(prog->X6, 1) << after;
  };
  prog->VALT = 1;
  ASSERT_TRUE(run([&] { prog->EDITOR(); }));
  expect_table_one_voices("start-up");

  fm.writes.clear();
  ASSERT_TRUE(run([&] { prog->NOLLAUS(); }));
  EXPECT_FALSE(std::any_of(fm.writes.begin(), fm.writes.end(), [](const test::FmWrite& w) { return w.reg >= 0x20; }))
      << "the reset alone writes no voice";

  prog->N[5][2] = 60;
  key('y');
  ASSERT_TRUE(run([&] { prog->delete_dialog(); }));
  expect_table_one_voices("Alt-D");
}

// The device notices stay up with the introduction, below its frame (and
// above it when there are more than two); more than fit there keep the
// start-up screen up for two seconds even without a countdown.
TEST_F(ShellTest, DeviceNoticesStayReadableThroughTheIntroduction) {
  const std::vector<std::string> all = {"  Audio: a", "  MIDI: b", "  Mouse: c", "  MIDI in: d", "  Recording e"};
  const struct {
    size_t count;
    std::vector<int> rows;
  } cases[] = {{2, {24, 25}}, {4, {1, 2, 24, 25}}};
  for (const auto& c : cases) {
    ProgramOptions options;
    options.device_notices.assign(all.begin(), all.begin() + static_cast<long>(c.count));
    make_program(options);
    ASSERT_FALSE(run([&] { prog->WINDOW1(); }));  // waits for a key
    for (size_t i = 0; i < c.count; ++i)
      EXPECT_EQ(text(1, c.rows[i], static_cast<int>(all[i].size())), all[i]) << c.count << " notices";
    EXPECT_EQ(text(3, 5, 36), "  This program is so beautiful...   ");
  }
  ProgramOptions options;
  options.device_notices = all;
  options.quick_start = true;
  make_program(options);
  prog->VALT = 1;
  const double before = host.now_ms();
  ASSERT_TRUE(run([&] { prog->EDITOR(); }));
  EXPECT_GE(host.now_ms() - before, 2000.0);
}

TEST_F(ShellTest, CreditsScreenLayout) {
  ASSERT_TRUE(run([&] { prog->credits_screen(); }));
  EXPECT_EQ(text(32, 2, 15), "Sambrelovintrax");
  EXPECT_EQ(attr(80, 1), 0x1F);
  EXPECT_EQ(attr(80, 2), 0x1F);
  EXPECT_EQ(text(34, 4, 11), "Version 0.3");
  EXPECT_EQ(attr(34, 4), 0x04);
  EXPECT_EQ(prog->con.WHEREY(), 15);
  EXPECT_EQ(prog->con.WHEREX(), 1);
  EXPECT_EQ(prog->con.TEXTATTR, 0x0F);
}

TEST_F(ShellTest, CommandLoopLinesAndQuit) {
  key('a');           // closes the introduction, runs no command
  press(key::kAltE);  // names no command: the screen is only redrawn
  press(key::kAltQ);
  key('n');
  press(key::kAltQ);
  key('Y');
  EXPECT_EQ(run_program(), 0);
  EXPECT_EQ(text(1, 6, 43), "                               Bye bye.... ");
  EXPECT_EQ(prog->N[0][1], 254);  // the first key did not reach the song
}

// One pass of the command loop from a fresh song, the editor waiting.
class CommandPassTest : public ShellTest {
 protected:
  CommandPassTest() {
    prog->NOLLAUS();
    prog->HVA = 1;
  }
  // Runs one pass; it must return and the loop go on.
  void pass() {
    bool going_on = false;
    ASSERT_TRUE(run([&] { going_on = prog->command_pass(); }));
    EXPECT_TRUE(going_on);
  }
};

TEST_F(CommandPassTest, DiskCommandsShowTheirLineOnRow25) {
  struct Case {
    uint8_t scan_code;
    const char* line;
  };
  const std::vector<Case> cases = {{key::kAltW, " Disk manager for music editor  Write File"},
                                   {key::kAltL, " Disk manager for music editor  Load File"}};
  // Without a song folder the write's error notice keeps its window up.
  remove_files("editor/songdata");
  for (const Case& c : cases) {
    make_program();
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->NAME = "Mine";
    prog->song_named = true;
    press(c.scan_code);
    std::string status;
    step([&](pc::Pc&) { status = row(25); });
    key(key::kEsc);
    pass();
    EXPECT_EQ(status, Console::padded(c.line, 80)) << int(c.scan_code);
  }
}

TEST_F(CommandPassTest, PlayShowsTheStopLineAndKeysTypedMeanwhileAreGone) {
  prog->PALET[1] = 1;
  prog->PALET[2] = 0;  // END after page 1
  prog->SIVU = 4;
  prog->Y1 = 6;
  std::string stop_line;
  step([&](pc::Pc& p) {
    p.keyboard.push_extended(key::kAltP);
    host.at(p.now_ms() + 20, [&](pc::Pc& q) {
      stop_line = row(1);
      q.keyboard.push_extended(key::kDown);
      q.keyboard.push_char('x');
    });
  });
  pass();
  EXPECT_EQ(stop_line, Console::padded(" ESC - stop play... ", 80));
  EXPECT_EQ(prog->PG, 1);
  EXPECT_FALSE(pc.keyboard.has_key());
  EXPECT_EQ(prog->Y1, 6) << "the Down typed during play never reached the editor";
}

// The Esc that leaves a screen is long let go when Alt-P starts a play:
// the play runs through the whole song.
TEST_F(CommandPassTest, EscThatLeftAScreenDoesNotStopTheNextPlay) {
  struct Case {
    const char* screen;
    std::function<void()> enter;
  };
  const std::vector<Case> cases = {
      {"help", [&] { key('h'); }}, {"arrangement", [&] { press(key::kAltB); }}, {"tables", [&] { press(key::kAltT); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    make_program();
    prog->NOLLAUS();
    prog->HVA = 1;
    prog->PALET[2] = 0;  // page 1, then END
    prog->KAMA[1] = 1;
    for (int line = 0; line < 16; ++line) prog->N[line][1] = static_cast<uint8_t>(48 + line);
    c.enter();
    key(key::kEsc);
    pass();
    midi.bytes.clear();
    press(key::kAltP);
    pass();
    std::vector<int> notes_played;
    for (size_t i = 0; i + 2 < midi.bytes.size(); i += 3)
      if (midi.bytes[i] == 0x90) notes_played.push_back(midi.bytes[i + 1]);
    std::vector<int> whole_page(16);
    for (int line = 0; line < 16; ++line) whole_page[static_cast<size_t>(line)] = 48 + line;
    EXPECT_EQ(notes_played, whole_page);
  }
}

TEST_F(CommandPassTest, AltRPlaysFromTheCursorPageWithAltPsStopLine) {
  prog->PALET[1] = 1;
  prog->PALET[2] = 2;
  prog->PALET[3] = 3;
  prog->PALET[4] = 0;
  prog->SIVU = 3;
  prog->N[32][1] = 61;  // page 3, line 0; page 1 holds nothing
  prog->KAMA[1] = 1;
  std::string stop_line;
  step([&](pc::Pc& p) {
    p.keyboard.push_extended(key::kAltR);
    host.at(p.now_ms() + 20, [&](pc::Pc&) { stop_line = row(1); });
  });
  pass();
  EXPECT_EQ(stop_line, Console::padded(" ESC - stop play... ", 80));
  std::vector<uint8_t> first_note_on;
  for (size_t i = 0; i + 2 < midi.bytes.size() && first_note_on.empty(); i += 3)
    if (midi.bytes[i] == 0x90) first_note_on.assign(midi.bytes.begin() + i, midi.bytes.begin() + i + 3);
  EXPECT_EQ(first_note_on, (std::vector<uint8_t>{0x90, 61, 0x40})) << "page 3's note is the first played";
  EXPECT_EQ(prog->PG, 1);
  EXPECT_EQ(prog->start_entry, 1);
}

TEST_F(CommandPassTest, AltOBringsTheTableSpeedIntoItsRange) {
  struct Case {
    uint8_t before, after;
  };
  for (const Case& c : std::vector<Case>{{40, 40}, {10, 10}, {254, 254}, {0, 254}, {9, 254}, {255, 10}}) {
    prog->TABLE = 3;
    prog->MUTOS[3][10][1] = c.before;
    press(key::kAltO);
    pass();
    EXPECT_EQ(prog->MUTOS[3][10][1], c.after) << int(c.before);
    EXPECT_EQ(prog->MUTOS[1][10][1], 40) << "only the current table";
    EXPECT_EQ(row(25), std::string(80, ' ')) << "the base screen is rebuilt";
  }
}

TEST_F(CommandPassTest, DeleteFromTheLoopResetsTheSongAndKeepsTheMouse) {
  pc.mouse.set_installed(true);
  prog->A = 1;
  prog->N[40][2] = 60;
  prog->NAME = "SONG";
  press(key::kAltD);
  key('y');
  pass();
  EXPECT_EQ(prog->N[40][2], 254);
  EXPECT_EQ(prog->NAME, "Temp");
  EXPECT_EQ(prog->A, 1) << "the mouse found again after the reset";
}

TEST_F(ShellTest, CommandLoopDrawsTheSongNameAndHelpLines) {
  key('a');
  ASSERT_EQ(run_program(), -1);
  EXPECT_EQ(text(1, 1, 22), " Sambrelovintrax V.0.3");
  EXPECT_EQ(text(30, 1, 26), " Song name for edit : Temp");
  EXPECT_EQ(attr(31, 1), 0x0F);
  const std::string help = std::string("[PgUp/PgDn]-Page [") + char(27) + char(24) + char(25) + char(26) +
                           "]-Move cursor  [Home]-First note            [ALT+Q] Quit";
  EXPECT_EQ(text(1, 25, static_cast<int>(help.size())), help);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

class LaterNoticeTest : public ProgramTest {};

TEST_F(LaterNoticeTest, TroubleFromADeleteIsShownUntilAKey) {
  write_file("editor/sound/TINY.bn0", {1, 2, 3});
  key('a');  // past the introduction
  press(key::kAltD);
  key('y');
  std::string shown;
  step([&](pc::Pc& p) {
    shown = row(9) + row(10);
    p.keyboard.push_char('x');
  });
  press(key::kAltQ);
  key('y');
  EXPECT_EQ(run_program(), 0);
  EXPECT_NE(shown.find("TINY"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Press any key to continue"), std::string::npos) << shown;
  EXPECT_TRUE(prog->notices.empty());
  EXPECT_EQ(prog->N[0][1], 254) << "the key that closed the notice did not reach the song";
}

}  // namespace
}  // namespace test
