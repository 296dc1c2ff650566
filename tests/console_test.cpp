// The console: windows, cursor, colours, wrap, scroll, the bottom-right
// rule, fills and line input.
#include "tests/harness.h"

namespace test {
namespace {

class ConsoleTest : public ProgramTest {
 protected:
  Console& con() { return prog->con; }
};

TEST_F(ConsoleTest, WindowAndCursorRules) {
  con().WINDOW(10, 5, 20, 8);
  EXPECT_EQ(con().WHEREX(), 1);
  con().GOTOXY(12, 1);  // outside the 11-column window: ignored
  EXPECT_EQ(con().WHEREX(), 1);
  con().GOTOXY(0, 2);
  EXPECT_EQ(con().WHEREY(), 1);
  con().GOTOXY(11, 4);
  EXPECT_EQ(con().WHEREX(), 11);
  EXPECT_EQ(con().WHEREY(), 4);
  // Bad windows leave the old one.
  for (auto [a, b, c, d] : std::vector<std::array<int, 4>>{{5, 1, 4, 2}, {1, 3, 2, 2}, {0, 1, 5, 5}, {1, 1, 81, 25}}) {
    con().WINDOW(a, b, c, d);
    EXPECT_EQ(con().window_left(), 10);
    EXPECT_EQ(con().window_bottom(), 8);
  }
}

TEST_F(ConsoleTest, TextWrapsAtTheRightEdgeAndScrollsPastTheLastRow) {
  con().WINDOW(1, 1, 80, 25);
  con().TEXTATTR = 0x07;
  con().CLRSCR();
  con().WINDOW(5, 3, 8, 4);  // 4 columns, 2 rows
  con().TEXTATTR = 0x1E;
  con().write("abcdef");
  EXPECT_EQ(text(5, 3, 4), "abcd");
  EXPECT_EQ(text(5, 4, 4), "ef  ");
  EXPECT_EQ(attr(5, 3), 0x1E);
  con().write("gh");  // fills the bottom-right cell: the window scrolls
  EXPECT_EQ(text(5, 3, 4), "efgh");
  EXPECT_EQ(text(5, 4, 4), "    ");
  EXPECT_EQ(attr(5, 4), 0x1E);       // the new row is cleared in the text attribute
  EXPECT_EQ(text(1, 3, 4), "    ");  // outside the window untouched
  EXPECT_EQ(con().WHEREX(), 1);
  EXPECT_EQ(con().WHEREY(), 2);
}

TEST_F(ConsoleTest, ControlCharacters) {
  con().WINDOW(1, 1, 80, 25);
  con().CLRSCR();
  con().write("ab\bX\rY");
  EXPECT_EQ(text(1, 1, 3), "YX ");
  con().write(std::string("\n"));
  EXPECT_EQ(con().WHEREY(), 2);
  EXPECT_EQ(con().WHEREX(), 2);  // a line feed keeps the column
  con().write(char(7));
  EXPECT_EQ(con().bells(), 1);
  EXPECT_EQ(text(1, 2, 2), "  ");
  con().writeln("row");
  EXPECT_EQ(text(2, 2, 3), "row");
  EXPECT_EQ(con().WHEREX(), 1);
  EXPECT_EQ(con().WHEREY(), 3);
}

TEST_F(ConsoleTest, ClearsUseTheTextAttributeAndKeepTheCursorRule) {
  con().WINDOW(1, 1, 80, 25);
  con().TEXTBACKGROUND(1);
  con().TEXTCOLOR(14);
  con().CLRSCR();
  EXPECT_EQ(attr(80, 25), 0x1E);
  con().GOTOXY(70, 3);
  con().TEXTBACKGROUND(4);
  con().CLREOL();
  EXPECT_EQ(attr(69, 3), 0x1E);
  EXPECT_EQ(attr(70, 3), 0x4E);
  EXPECT_EQ(attr(80, 3), 0x4E);
  EXPECT_EQ(con().WHEREX(), 70);
}

TEST_F(ConsoleTest, ColourRules) {
  struct Case {
    int fg;
    int bg;
    uint8_t attr;
  };
  const std::vector<Case> cases = {
      {128, 7, 0xF0},                                                 // blinking black on light grey
      {132, 0, 0x84}, {137, 0, 0x89}, {143, 1, 0x9F}, {14, 9, 0x1E},  // background 9 is blue
      {0, 15, 0x70},                                                  // background 15 is light grey
  };
  for (const Case& c : cases) {
    con().TEXTATTR = 0;
    con().TEXTCOLOR(c.fg);
    con().TEXTBACKGROUND(c.bg);
    EXPECT_EQ(con().TEXTATTR, c.attr) << c.fg << " on " << c.bg;
  }
  con().TEXTATTR = 30;
  con().TEXTBACKGROUND(0);
  con().LOWVIDEO();
  EXPECT_EQ(con().TEXTATTR, 0x06);  // yellow on blue becomes brown on black
}

TEST_F(ConsoleTest, FillwinFillsWithoutMovingOrScrolling) {
  con().WINDOW(1, 1, 80, 25);
  con().GOTOXY(3, 4);
  con().WINDOW(80, 25, 80, 25);
  con().FILLWIN(188, 0x70);
  EXPECT_EQ(ch(80, 25), 188);
  EXPECT_EQ(attr(80, 25), 0x70);
  EXPECT_EQ(ch(80, 24), ' ');
}

TEST_F(ConsoleTest, LineInputEchoesAndEdits) {
  con().WINDOW(1, 1, 80, 25);
  con().CLRSCR();
  type("abc");
  key(key::kBackspace);
  type("d");
  key(key::kEsc);  // Esc drops everything typed so far
  type("xyz");
  press(key::kUp);  // extended keys have no place in a line
  key(key::kEnter);
  std::string line;
  ASSERT_TRUE(run([&] { line = con().READLN(); }));
  EXPECT_EQ(line, "xyz");
  EXPECT_EQ(text(1, 1, 4), "xyz ");
  EXPECT_EQ(con().WHEREY(), 2);
}

TEST_F(ConsoleTest, LineInputStopsAtItsLimit) {
  type("123456789");
  key(key::kEnter);
  std::string line;
  ASSERT_TRUE(run([&] { line = con().READLN(8); }));
  EXPECT_EQ(line, "12345678");
}

TEST(KeyboardBuffer, ExtendedKeysAndFlush) {
  pc::KeyboardBuffer kb;
  kb.push_char('a');
  kb.push_extended(72);
  EXPECT_EQ(kb.read(), 'a');
  EXPECT_EQ(kb.read(), 0);
  kb.push_char('b');
  kb.flush();  // the half-read extended key keeps its scan code
  EXPECT_TRUE(kb.has_key());
  EXPECT_EQ(kb.read(), 72);
  EXPECT_FALSE(kb.has_key());
}

TEST(KeyboardBuffer, BoundedLikeThePcBuffer) {
  pc::KeyboardBuffer kb;
  for (int i = 0; i < 20; ++i) kb.push_char(static_cast<uint8_t>('a' + i));
  EXPECT_EQ(kb.size(), pc::KeyboardBuffer::kCapacity);
  EXPECT_FALSE(kb.push_char('z'));
}

TEST(KeyboardBuffer, EscTestSeesEscPressedSinceTheLastTest) {
  pc::KeyboardBuffer kb;
  EXPECT_FALSE(kb.esc_test());
  kb.push_char(27);
  kb.flush();  // discarding the key does not hide that it was pressed
  EXPECT_TRUE(kb.esc_test());
  EXPECT_FALSE(kb.esc_test());
}

// Port 0x60 shows the latest key: an Esc that a later key or click
// followed (the Alt-P or the click that starts a play) is up by then.
TEST_F(ConsoleTest, KeyboardPortShowsEscDownOnlyWhileItIsTheLatestInput) {
  pc.mouse.set_installed(true);
  struct Case {
    const char* name;
    std::function<void(pc::Pc&)> input;
    uint8_t port;
  };
  const std::vector<Case> cases = {
      {"nothing", [](pc::Pc&) {}, 0x81},
      {"esc", [](pc::Pc& p) { p.keyboard.push_char(key::kEsc); }, 0x01},
      {"a key then esc",
       [](pc::Pc& p) {
         p.keyboard.push_char('x');
         p.keyboard.push_char(key::kEsc);
       },
       0x01},
      {"esc then a key",
       [](pc::Pc& p) {
         p.keyboard.push_char(key::kEsc);
         p.keyboard.push_char('x');
       },
       0x81},
      {"esc then alt-p",
       [](pc::Pc& p) {
         p.keyboard.push_char(key::kEsc);
         p.keyboard.push_extended(key::kAltP);
       },
       0x81},
      {"esc then a click",
       [](pc::Pc& p) {
         p.keyboard.push_char(key::kEsc);
         p.mouse.host_buttons(true, false);
       },
       0x81},
      {"esc, a button held, moved and let go",
       [](pc::Pc& p) {
         p.mouse.host_buttons(false, true);
         p.keyboard.push_char(key::kEsc);
         p.mouse.host_move(8, 8);
         p.mouse.host_buttons(false, false);
       },
       0x01},
  };
  for (const Case& c : cases) {
    pc.mouse.host_buttons(false, false);
    pc.in(pc::Pc::kKeyboardPort);  // a test in between forgets what came before
    c.input(pc);
    EXPECT_EQ(pc.in(pc::Pc::kKeyboardPort), c.port) << c.name;
  }
}

}  // namespace
}  // namespace test
