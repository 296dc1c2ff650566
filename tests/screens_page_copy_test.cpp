// Page copy.
#include "tests/harness.h"

namespace test {
namespace {

// Checks the page copy screen that COPYAREA runs. SIVU is the source page, the destination starts
// on the page after it, and Enter copies rows of the pattern array N while ESC leaves. Tests fill
// pages with known bytes, queue keys and step callbacks, and then run the screen over them;
// copyarea() adds the closing ESC, so it must come after all queued input. The copy checks read N
// directly, the display checks the text row that copy_line() returns.
class PageCopyTest : public ProgramTest {
 protected:
  PageCopyTest() { prog->NOLLAUS(); }
  // Runs the screen over the keys scripted so far, then ESC.
  void copyarea() {
    key(key::kEsc);
    ASSERT_TRUE(run([&] { prog->COPYAREA(); }));
  }
  std::string copy_line() const { return text(10, 3, 27); }
  // Distinct bytes on every cell of a page.
  void fill_page(int page, uint8_t base) {
    for (int line = 0; line < 16; ++line)
      for (int column = 1; column <= 20; ++column)
        prog->N[(page - 1) * 16 + line][column] = static_cast<uint8_t>(base + line * 3 + column);
  }
  uint8_t cell(int page, int line, int column) const { return prog->N[(page - 1) * 16 + line][column]; }
};

TEST_F(PageCopyTest, GoldenScreen) {
  prog->con.TEXTATTR = 0x71;  // the editor's status line colours
  prog->SIVU = 5;
  EXPECT_FALSE(run([&] { prog->COPYAREA(); }));
  EXPECT_EQ(row(25), " INS/DEL-Source page   PgUp/PgDn-Destination page  RETURN-Update    ESC-Exit    ");
  EXPECT_EQ(attr(1, 25), 0x71);
  EXPECT_EQ(attr(80, 25), 0x71);
  EXPECT_EQ(text(9, 2, 29), char(201) + std::string(27, char(205)) + char(187));
  EXPECT_EQ(text(9, 3, 29), std::string(1, char(186)) + " Copy page 5 to page 6     " + char(186));
  EXPECT_EQ(text(9, 4, 29), char(200) + std::string(27, char(205)) + char(188));
  EXPECT_EQ(attr(12, 3), 0x70);
  EXPECT_EQ(attr(36, 3), 0x70);
}

TEST_F(PageCopyTest, PageNumbersWrap) {
  struct Case {
    int16_t source;
    std::vector<uint8_t> keys;
    std::string line;
    int16_t source_after;
  };
  // Pages run 1..125 and wrap at both ends. In the sixth case source 7 opens with destination 8,
  // two PgUp take that to 6, and Delete moves the source up to 8 without touching the destination.
  const std::vector<Case> cases = {
      {125, {}, " Copy page 125 to page 1", 125},
      {125, {key::kPgUp}, " Copy page 125 to page 125", 125},
      {124, {key::kPgDn}, " Copy page 124 to page 1", 124},
      {1, {key::kInsert}, " Copy page 125 to page 2", 125},
      {125, {key::kDelete}, " Copy page 1 to page 1", 1},
      {7, {key::kPgUp, key::kPgUp, key::kDelete}, " Copy page 8 to page 6", 8},
      {7, {key::kUp, key::kHome}, " Copy page 7 to page 8", 7},
  };
  for (const Case& c : cases) {
    make_program();
    prog->NOLLAUS();
    prog->SIVU = c.source;
    for (uint8_t k : c.keys) press(k);
    // Padding to the full width catches digits left from a longer number, as when 125 becomes 1.
    const std::string expected = c.line + std::string(27 - c.line.size(), ' ');
    step([&, expected](pc::Pc&) { EXPECT_EQ(copy_line(), expected); });
    copyarea();
    EXPECT_EQ(prog->SIVU, c.source_after) << c.line;
  }
}

TEST_F(PageCopyTest, CopiesSwitchedOnTracksAndAlwaysTheRowCommands) {
  fill_page(2, 0);
  fill_page(3, 100);
  for (int k = 5; k <= 16; ++k) prog->ONOFF[k] = 0;
  prog->SIVU = 2;
  key(key::kEnter);
  copyarea();
  for (int line = 0; line < 16; ++line) {
    for (int k = 1; k <= 4; ++k) ASSERT_EQ(cell(3, line, k), cell(2, line, k)) << line << "/" << k;
    for (int k = 5; k <= 16; ++k) ASSERT_EQ(cell(3, line, k), 100 + line * 3 + k) << line << "/" << k;
    for (int j = 17; j <= 20; ++j) ASSERT_EQ(cell(3, line, j), cell(2, line, j)) << line << "/" << j;
  }
  EXPECT_EQ(cell(4, 0, 1), 254) << "the page after stays";
  // Row 31 is the last line of page 2, next to the first destination row.
  EXPECT_EQ(prog->N[2 * 16 - 1][1], 15 * 3 + 1) << "the source stays";
  EXPECT_EQ(prog->SIVU, 2);
}

TEST_F(PageCopyTest, WithAllTracksOffOnlyTheRowCommandsAreCopied) {
  fill_page(2, 0);
  fill_page(3, 100);
  for (int k = 1; k <= 16; ++k) prog->ONOFF[k] = 0;
  prog->SIVU = 2;
  key(key::kEnter);
  copyarea();
  for (int line = 0; line < 16; ++line) {
    for (int k = 1; k <= 16; ++k) ASSERT_EQ(cell(3, line, k), 100 + line * 3 + k);
    for (int j = 17; j <= 20; ++j) ASSERT_EQ(cell(3, line, j), line * 3 + j);
  }
}

TEST_F(PageCopyTest, CopyOntoItselfChangesNothing) {
  fill_page(5, 0);
  prog->SIVU = 5;
  press(key::kPgUp);  // destination 5
  key(key::kEnter);
  copyarea();
  for (int line = 0; line < 16; ++line)
    for (int j = 1; j <= 20; ++j) ASSERT_EQ(cell(5, line, j), line * 3 + j);
  EXPECT_EQ(cell(6, 0, 1), 254);
}

TEST_F(PageCopyTest, CopyingShowsAndPauses) {
  fill_page(1, 0);
  // Without this flag a callback that never ran would let the test pass.
  bool seen = false;
  step([&](pc::Pc&) {
    // Enter is read a moment after this; halfway through the pause:
    host.at(host.now_ms() + 100, [&](pc::Pc&) {
      EXPECT_EQ(copy_line(), "      Copying " + std::string(13, ' '));
      seen = true;
    });
  });
  key(key::kEnter);
  double after_copy = 0;
  // The script reaches this step only after Enter has been handled, so the time it notes includes
  // the pause of at least 200 ms.
  step([&](pc::Pc&) {
    after_copy = host.now_ms();
    EXPECT_EQ(copy_line(), " Copy page 1 to page 2" + std::string(5, ' '));
  });
  const double before = host.now_ms();
  copyarea();
  EXPECT_GE(after_copy - before, 200.0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(cell(2, 3, 7), 3 * 3 + 7);
}

}  // namespace
}  // namespace test
