// Blocks through the running command loop: marked by keys and by a drag,
// copied, cut, pasted over and into empty cells, transposed and cleared,
// each change undone and redone; the song rows read back whole, and the
// marked cells as the screen shows them.
#include <functional>
#include <vector>

#include "formats/song_image.h"
#include "tests/harness.h"

namespace test {
namespace {

constexpr uint8_t ctrl(char letter) { return static_cast<uint8_t>(letter & 0x1F); }
constexpr uint8_t kCtrlZ = 26, kCtrlY = 25;
constexpr uint8_t kEmpty = 254, kHold = 255;

using Rows = decltype(SongState::N);

class BlocksTest : public ProgramTest {
 protected:
  BlocksTest() { fresh(); }

  // A reset program with a mouse, and song rows full of notes, note offs,
  // holds and table changes: each cell its own byte, so a cell that lands
  // in the wrong place shows.
  void fresh() {
    make_program();
    pc.mouse.set_installed(true);
    pc.mouse.host_buttons(false, false);
    prog->LOADER2();
    prog->NOLLAUS();
    prog->A = 1;
    prog->HVA = 1;
    for (int r = 0; r <= 2000; ++r) {
      for (int t = 1; t <= 16; ++t) {
        const int kind = (r * 7 + t * 3) % 6;
        prog->N[r][t] = kind == 0 ? kEmpty : kind == 1 ? kHold : static_cast<uint8_t>(30 + (r * 5 + t * 11) % 80);
      }
      if (r % 9 == 4) {
        prog->N[r][17] = 1;
        prog->N[r][18] = static_cast<uint8_t>(r % 100 + 1);
      }
    }
    prog->start_song_history();
  }

  // The command loop over the keys scripted so far, until it waits.
  void loop() {
    run([&] {
      while (prog->command_pass()) {
      }
    });
  }
  // Keys that take the cursor to song row `row`, track `track`.
  void go_to(int row, int track) {
    press(key::kHome);
    for (int p = 0; p < row / 16; ++p) press(key::kPgDn);
    for (int l = 0; l < row % 16; ++l) press(key::kDown);
    for (int t = 1; t < track; ++t) press(key::kRight);
  }
  // Ctrl-B at one corner, Ctrl-E at the other.
  void mark(int row1, int track1, int row2, int track2) {
    go_to(row1, track1);
    key(ctrl('B'));
    go_to(row2, track2);
    key(ctrl('E'));
  }
  int cursor_row() const { return (prog->SIVU - 1) * 16 + prog->Y1; }
  std::string prompt_place(int width = 23) const { return text(48, 23, width); }
  // The screen cell of song row `row` (on the page shown) and track `track`.
  uint8_t cell_attr(int line, int track) const { return attr(4 * track + 6, 5 + line); }
};

// What an operation leaves: the rows before, changed as described.
struct Case {
  const char* name;
  std::function<void()> setup;  // keys before the step
  std::function<void()> step;   // the keys of the step
  // Changes the rows before the step into those after it; `original` is
  // the song before the setup.
  std::function<void(Rows& rows, const Rows& original)> expect;
  const char* label;                                  // undo's name of the step
  int corner_row;                                     // where undo leaves the cursor
  int corner_track;                                   //
  const char* message;                                // the prompt place after the step, or nullptr
  std::function<void(Rows&)> prepare = [](Rows&) {};  // the song before the setup
};

// Notes at both ends of the range, bytes without a text, note offs, holds
// and a table change, in the block of rows 100..103, tracks 2..5.
void transpose_fixture(Rows& rows) {
  const uint8_t cells[4][4] = {{24, 120, 60, kEmpty}, {kHold, 23, 121, 35}, {113, 114, 30, 31}, {100, 36, 108, 109}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rows[100 + i][2 + j] = cells[i][j];
  rows[101][17] = 1;
  rows[101][18] = 7;
}

// Every note with a text moved, unless it would leave 24..120.
void expect_transposed(Rows& rows, int semitones) {
  for (int r = 100; r <= 103; ++r)
    for (int t = 2; t <= 5; ++t) {
      const int v = rows[r][t];
      if (v >= 24 && v <= 120 && v + semitones >= 24 && v + semitones <= 120)
        rows[r][t] = static_cast<uint8_t>(v + semitones);
    }
}

TEST_F(BlocksTest, EachOperationChangesTheSongAsDescribedAndIsUndoneAndRedoneWhole) {
  auto transpose_case = [this](const char* name, char key_letter, int semitones, const char* message) -> Case {
    return {name,
            [this] { mark(100, 2, 103, 5); },
            [=, this] { key(ctrl(key_letter)); },
            [=](Rows& rows, const Rows&) { expect_transposed(rows, semitones); },
            "transpose",
            100,
            2,
            message,
            transpose_fixture};
  };
  const std::vector<Case> cases = {
      {"copy and paste 4 x 24 over page boundaries",
       [this] {
         mark(10, 3, 33, 6);
         key(ctrl('K'));
       },
       [this] {
         go_to(44, 9);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 24; ++i)
           for (int j = 0; j < 4; ++j) rows[44 + i][9 + j] = original[10 + i][3 + j];
       },
       "paste", 44, 9, nullptr},
      {"cut empties the cells, and the clipboard holds them", [this] { mark(20, 2, 27, 4); },
       [this] {
         key(ctrl('X'));
         key(ctrl('U'));
       },
       [](Rows& rows, const Rows&) {
         for (int r = 20; r <= 27; ++r)
           for (int c = 2; c <= 4; ++c) rows[r][c] = kEmpty;
       },
       "cut", 20, 2, nullptr},
      {"paste of what was cut",
       [this] {
         mark(20, 2, 27, 4);
         key(ctrl('X'));
       },
       [this] {
         go_to(200, 10);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 8; ++i)
           for (int j = 0; j < 3; ++j) rows[200 + i][10 + j] = original[20 + i][2 + j];
       },
       "paste", 200, 10, nullptr},
      {"mix fills only the empty cells",
       [this] {
         mark(50, 1, 61, 8);
         key(ctrl('K'));
         key(ctrl('U'));
       },
       [this] {
         go_to(70, 5);
         key(ctrl('O'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 12; ++i)
           for (int j = 0; j < 8; ++j)
             if (rows[70 + i][5 + j] == kEmpty) rows[70 + i][5 + j] = original[50 + i][1 + j];
       },
       "paste mix", 70, 5, nullptr},
      {"a cut of all 16 tracks takes the table changes", [this] { mark(30, 16, 41, 1); }, [this] { key(ctrl('X')); },
       [](Rows& rows, const Rows&) {
         for (int r = 30; r <= 41; ++r)
           for (int c = 1; c <= 20; ++c) rows[r][c] = kEmpty;
       },
       "cut", 30, 1, nullptr},
      {"a paste of all 16 tracks at track 1 brings them",
       [this] {
         mark(30, 1, 41, 16);
         key(ctrl('K'));
       },
       [this] {
         go_to(300, 1);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 12; ++i)
           for (int c = 1; c <= 20; ++c) rows[300 + i][c] = original[30 + i][c];
       },
       "paste", 300, 1, nullptr},
      {"mix of all 16 tracks adds table changes only to rows without a command",
       [this] {
         mark(30, 1, 41, 16);
         key(ctrl('K'));
       },
       [this] {
         go_to(35, 1);
         key(ctrl('O'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 12; ++i) {
           for (int c = 1; c <= 16; ++c)
             if (rows[35 + i][c] == kEmpty) rows[35 + i][c] = original[30 + i][c];
           if (rows[35 + i][17] == kEmpty && original[30 + i][17] == 1)
             for (int c = 17; c <= 20; ++c) rows[35 + i][c] = original[30 + i][c];
         }
       },
       "paste mix", 35, 1, nullptr},
      {"a block of fewer tracks moves no table change",
       [this] {
         mark(30, 1, 41, 15);
         key(ctrl('K'));
       },
       [this] {
         go_to(300, 1);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 12; ++i)
           for (int c = 1; c <= 15; ++c) rows[300 + i][c] = original[30 + i][c];
       },
       "paste", 300, 1, nullptr},
      {"paste clipped at track 16",
       [this] {
         mark(10, 3, 33, 6);
         key(ctrl('K'));
       },
       [this] {
         go_to(60, 14);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 24; ++i)
           for (int j = 0; j < 3; ++j) rows[60 + i][14 + j] = original[10 + i][3 + j];
       },
       "paste", 60, 14, "Clipped at track 16"},
      {"paste clipped at row 1999",
       [this] {
         mark(10, 3, 33, 6);
         key(ctrl('K'));
       },
       [this] {
         go_to(1990, 2);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 10; ++i)
           for (int j = 0; j < 4; ++j) rows[1990 + i][2 + j] = original[10 + i][3 + j];
       },
       "paste", 1990, 2, "Clipped at row 1999"},
      {"paste clipped at both",
       [this] {
         mark(10, 3, 33, 6);
         key(ctrl('K'));
       },
       [this] {
         go_to(1998, 16);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         rows[1998][16] = original[10][3];
         rows[1999][16] = original[11][3];
       },
       "paste", 1998, 16, "Clipped at track 16, row 1999"},
      transpose_case("transpose +1", 'T', 1, "1 note left unmoved"),
      transpose_case("transpose -1", 'G', -1, "1 note left unmoved"),
      transpose_case("transpose +12", 'R', 12, "4 notes left unmoved"),
      transpose_case("transpose -12", 'F', -12, "4 notes left unmoved"),
      {"transpose with no block: the cursor's track on the page", [this] { go_to(37, 4); }, [this] { key(ctrl('T')); },
       [](Rows& rows, const Rows&) {
         for (int r = 32; r <= 47; ++r)
           if (rows[r][4] >= 24 && rows[r][4] < 120) rows[r][4] = static_cast<uint8_t>(rows[r][4] + 1);
       },
       "transpose", 32, 4, nullptr},
      {"the clipboard after Alt-L",
       [this] {
         Program other(pc);
         other.NOLLAUS();
         other.N[70][5] = 99;
         write_file("editor/songdata/OTHER.sod", song_image::encode(other, other));
         mark(60, 4, 75, 7);
         key(ctrl('K'));
         press(key::kAltL);
         key(key::kEnter);
       },
       [this] {
         go_to(64, 2);
         key(ctrl('V'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 16; ++i)
           for (int j = 0; j < 4; ++j) rows[64 + i][2 + j] = original[60 + i][4 + j];
       },
       "paste", 64, 2, nullptr},
      {"the clipboard after Alt-D",
       [this] {
         mark(60, 4, 75, 7);
         key(ctrl('K'));
         press(key::kAltD);
         type("y");
       },
       [this] {
         go_to(1, 1);
         key(ctrl('O'));
       },
       [](Rows& rows, const Rows& original) {
         for (int i = 0; i < 16; ++i)
           for (int j = 0; j < 4; ++j) rows[1 + i][1 + j] = original[60 + i][4 + j];
       },
       "paste mix", 1, 1, nullptr},
      {"clear", [this] { mark(1999, 16, 1995, 13); }, [this] { key(ctrl('W')); },
       [](Rows& rows, const Rows&) {
         for (int r = 1995; r <= 1999; ++r)
           for (int c = 13; c <= 16; ++c) rows[r][c] = kEmpty;
       },
       "clear block", 1995, 13, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.prepare(prog->N);
    prog->start_song_history();
    const Rows original = prog->N;
    c.setup();
    loop();
    const Rows before = prog->N;
    const size_t steps_before = prog->song_history.undo_steps();
    c.step();
    loop();
    Rows expected = before;
    c.expect(expected, original);
    ASSERT_TRUE(prog->N == expected) << "the rows after the step";
    if (c.message) {
      EXPECT_EQ(prompt_place(31), Console::padded(std::string(" ") + c.message, 31));
    }
    EXPECT_EQ(prog->song_history.undo_steps(), steps_before + 1) << "one step";

    press(key::kHome);
    key(kCtrlZ);
    loop();
    EXPECT_TRUE(prog->N == before) << "undone";
    EXPECT_EQ(cursor_row(), c.corner_row);
    EXPECT_EQ(prog->X1, c.corner_track);
    EXPECT_EQ(prompt_place(), Console::padded(std::string(" Undo: ") + c.label, 23));
    key(kCtrlY);
    loop();
    EXPECT_TRUE(prog->N == expected) << "redone";
    EXPECT_EQ(prompt_place(), Console::padded(std::string(" Redo: ") + c.label, 23));
  }
}

TEST_F(BlocksTest, MarkedCellsShowInTheirOwnColoursAndTheStatusLineGivesTheSize) {
  // The same screen with the cursor where the marking leaves it.
  go_to(33, 6);
  loop();
  std::vector<std::string> unmarked_rows;
  std::vector<uint8_t> unmarked_attrs;
  for (int r = 1; r <= 25; ++r) {
    unmarked_rows.push_back(row(r));
    for (int c = 1; c <= 80; ++c) unmarked_attrs.push_back(attr(c, r));
  }

  mark(10, 3, 33, 6);
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block 4 tracks x 24 lines", 31));
  // Page 3: rows 32 and 33 are the block's last lines.
  for (int t = 3; t <= 5; ++t) {
    EXPECT_EQ(cell_attr(0, t), 0x70) << "track " << t;
    EXPECT_EQ(cell_attr(1, t), 0x70) << "track " << t;
  }
  EXPECT_EQ(cell_attr(1, 6), 0x40) << "the cursor keeps its colours inside the block";
  EXPECT_EQ(cell_attr(0, 7), 0x30);
  EXPECT_EQ(cell_attr(2, 3), 0x30);
  EXPECT_EQ(cell_attr(0, 2), 0x30);
  EXPECT_NE(attr(21, 5), 0x70) << "the column between two tracks";
  // Page 2 lies in it whole; rows 22 and 31 are table changes.
  press(key::kPgUp);
  loop();
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(cell_attr(line, 3), 0x70) << "line " << line;
    EXPECT_EQ(cell_attr(line, 6), line == 1 ? 0x40 : 0x70) << "line " << line;
    EXPECT_EQ(cell_attr(line, 7), line == 6 || line == 15 ? 0x20 : 0x30) << "line " << line;
  }
  // A prompt covers the whole of the wider text (the run ends while the
  // question waits).
  type("x");
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded("  What? Press return...", 31));

  // Unmarked, the screen is the one never marked.
  key(ctrl('U'));
  press(key::kPgDn);
  loop();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(row(r), unmarked_rows[static_cast<size_t>(r - 1)]) << "row " << r;
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(attr(c, r), unmarked_attrs[static_cast<size_t>((r - 1) * 80 + c - 1)]) << c << "," << r;
  }
}

TEST_F(BlocksTest, CornersAreMarkedAndMovedAndKeysWithoutABlockSaySo) {
  const Rows original = prog->N;
  go_to(5, 2);
  key(ctrl('E'));  // alone: the cursor's cell
  loop();
  EXPECT_EQ(text(48, 23, 23), Console::padded(" Block 1 track x 1 line", 23));
  go_to(40, 9);
  key(ctrl('B'));  // the first corner moves, the other stays
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block 8 tracks x 36 lines", 31));
  go_to(3, 1);
  key(ctrl('E'));
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block 9 tracks x 38 lines", 31));
  key(ctrl('K'));
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block copied", 31));
  key(ctrl('U'));
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Wait note or command", 31));

  make_program();
  prog->LOADER2();
  prog->NOLLAUS();
  prog->HVA = 1;
  prog->N = original;
  prog->start_song_history();
  for (const char letter : {'K', 'X', 'W'}) {
    key(ctrl(letter));
    loop();
    EXPECT_EQ(text(48, 23, 23), Console::padded(" No block marked", 23)) << letter;
  }
  for (const char letter : {'V', 'O'}) {
    key(ctrl(letter));
    loop();
    EXPECT_EQ(text(48, 23, 23), Console::padded(" Clipboard is empty", 23)) << letter;
  }
  EXPECT_TRUE(prog->N == original);
  EXPECT_EQ(prog->song_history.undo_steps(), 0u);
}

// The pointer's cell in pixels.
int cell_x(int track) { return 8 * (4 * track + 5); }
int cell_y(int line) { return 8 * (4 + line); }

TEST_F(BlocksTest, ADragOverTheCellsMarksABlockAndAClickDoesNot) {
  auto press_at = [this](int track, int line) {
    step([=](pc::Pc& p) {
      p.mouse.host_move(cell_x(track), cell_y(line));
      p.mouse.host_buttons(true, false);
    });
  };
  auto move_to = [this](int x, int y) { step([=](pc::Pc& p) { p.mouse.host_move(x, y); }); };
  auto release = [this] { step([](pc::Pc& p) { p.mouse.host_buttons(false, false); }); };

  press_at(3, 2);
  release();
  loop();
  EXPECT_FALSE(prog->block_marked) << "a click";
  EXPECT_EQ(prog->X1, 3);
  EXPECT_EQ(prog->Y1, 2);

  press_at(3, 2);
  move_to(cell_x(4), cell_y(3));
  move_to(cell_x(5), cell_y(6));
  release();
  loop();
  ASSERT_TRUE(prog->block_marked);
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block 3 tracks x 5 lines", 31));
  EXPECT_EQ(prog->X1, 3) << "the cursor stays on the clicked cell";
  EXPECT_EQ(prog->Y1, 2);
  EXPECT_EQ(cell_attr(6, 5), 0x70);
  EXPECT_EQ(cell_attr(2, 4), 0x70);
  EXPECT_EQ(cell_attr(7, 5), 0x30);

  // Beyond the page area the block is held to its last line and track.
  press_at(2, 1);
  move_to(8 * 75, 8 * 23);
  release();
  loop();
  EXPECT_EQ(text(48, 23, 31), Console::padded(" Block 15 tracks x 15 lines", 31));
}

// The help's free right column names the block keys; the help still
// ignores every key but Esc, Tab as well.
TEST_F(BlocksTest, TheHelpNamesTheBlockKeysAndIgnoresOtherKeys) {
  std::vector<std::string> seen;
  auto look = [&](int column, int r, int length) {
    step([=, this, &seen](pc::Pc&) { seen.push_back(text(column, r, length)); });
  };
  type("h");
  std::vector<std::string> shown;
  step([&](pc::Pc&) {
    for (int r = 1; r <= 25; ++r) shown.push_back(row(r));
  });
  key(9);
  type("x");
  std::vector<std::string> after_keys;
  step([&](pc::Pc&) {
    for (int r = 1; r <= 25; ++r) after_keys.push_back(row(r));
  });
  look(44, 16, 33);
  look(44, 19, 32);
  key(key::kEsc);
  loop();
  EXPECT_EQ(after_keys, shown) << "Tab and a letter changed the help";
  EXPECT_EQ(seen, (std::vector<std::string>{"Block, Ctrl: B/E corners U unmark", "W clear. A mouse drag marks too."}));
  EXPECT_EQ(text(48, 23, 22), " Wait note or command ") << "Esc left the help";
}

}  // namespace
}  // namespace test
