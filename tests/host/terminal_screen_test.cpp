// Code page 437 glyphs, the changed-cell renderer and the colour styles.
#include "host/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "host/terminal/terminal_cp437.h"
#include "host/terminal/terminal_session.h"

namespace {

using host::cp437_to_unicode;

TEST(Cp437, GlyphsTheScreensUse) {
  // Codes below 32 are control codes in ASCII but have pictures on the PC's screen, as 24 is the
  // up arrow; 127 is the little house.
  const std::vector<std::pair<uint8_t, char32_t>> glyphs = {
      {14, U'\u266B'},  {24, U'\u2191'},  {25, U'\u2193'},  {26, U'\u2192'},  {27, U'\u2190'},
      {22, U'\u25AC'},  {30, U'\u25B2'},  {31, U'\u25BC'},  {174, U'\u00AB'}, {175, U'\u00BB'},
      {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'},
      {205, U'\u2550'}, {221, U'\u258C'}, {'A', U'A'},      {127, U'\u2302'}, {132, U'\u00E4'},
  };
  for (auto [code, glyph] : glyphs) EXPECT_EQ(cp437_to_unicode(code), glyph) << int(code);
}

TEST(Cp437, EveryCodeIsPrintableAndTheMapIsOneToOne) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(code));
    EXPECT_GE(glyph, U' ') << code;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << code;  // no control characters
    if (code == 0) continue;                              // a blank, like 32
    seen.insert(glyph);
    // The way back is checked from 32 up only; codes 1 to 31 still count in the set, so they
    // cannot share a glyph with another code.
    if (code >= 32) {
      EXPECT_EQ(host::unicode_to_cp437(glyph), code) << code;
    }
  }
  // 256 codes less code 0, which shares its blank with 32: a smaller set would mean that two codes
  // look the same.
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(cp437_to_unicode(0), U' ');
  // U+2554 splits into the bits 0010, 010101 and 010100, which gives the bytes E2, 95 and 94.
  EXPECT_EQ(host::utf8(U'\u2554'), "\xe2\x95\x94");
  EXPECT_EQ(host::utf8(U'\u00BB'), "\xc2\xbb");
}

class Renderer : public ::testing::Test {
 protected:
  // Each test gets a new screen and mouse, so what one writes does not reach the next.
  pc::TextScreen screen;
  pc::MouseDriver mouse;
};

TEST_F(Renderer, FirstUpdateDrawsAllThenOnlyChanges) {
  host::ScreenMirror mirror;
  std::vector<host::CellRun> runs = mirror.update(host::compose_frame(screen, mouse));
  // One run for each row: a run does not go on past the end of its row, even when the whole screen
  // changed.
  ASSERT_EQ(runs.size(), 25u);
  EXPECT_EQ(runs[0].cells.size(), 80u);
  // The mirror remembers the frame it was last given, so the same frame again yields nothing to
  // draw.
  EXPECT_TRUE(mirror.update(host::compose_frame(screen, mouse)).empty());

  // Columns and rows count from 1, so 80, 25 is the last cell. The two neighbours must come out as
  // one run, the far cell as its own.
  screen.put(10, 3, {'X', 0x1E});
  screen.put(11, 3, {'Y', 0x1E});
  screen.put(80, 25, {'Z', 0x07});
  runs = mirror.update(host::compose_frame(screen, mouse));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (host::CellRun{10, 3, {{'X', 0x1E}, {'Y', 0x1E}}}));
  EXPECT_EQ(runs[1], (host::CellRun{80, 25, {{'Z', 0x07}}}));

  // Forgets what was drawn, so an unchanged frame is drawn in full again.
  mirror.invalidate();
  EXPECT_EQ(mirror.update(host::compose_frame(screen, mouse)).size(), 25u);
}

TEST_F(Renderer, VisiblePointerInvertsItsCell) {
  mouse.set_installed(true);
  mouse.reset();
  screen.put(11, 4, {'a', 0x1E});
  // The mouse counts 8 units to a cell from 0: 80, 24 is column 11, row 4, which is index 3 * 80 +
  // 10 in the frame.
  mouse.host_move(8 * 10, 8 * 3);
  EXPECT_EQ(host::compose_frame(screen, mouse)[3 * 80 + 10].attr, 0x1E);  // hidden after reset
  mouse.show();
  const host::Frame frame = host::compose_frame(screen, mouse);
  // The pointer flips the colour bits and leaves the character, the bright bit and the blink bit:
  // 0x1E xor 0x77 is 0x69.
  EXPECT_EQ(frame[3 * 80 + 10], (pc::Cell{'a', 0x69}));
  EXPECT_EQ(frame[3 * 80 + 11], screen.cell(12, 4));
}

TEST(ColorStyle, SixteenColoursAndTheEightColourFallback) {
  using host::ColorMode;
  EXPECT_EQ(host::color_mode(256, 65536), ColorMode::Sixteen);
  EXPECT_EQ(host::color_mode(8, 64), ColorMode::Eight);
  EXPECT_EQ(host::color_mode(0, 0), ColorMode::None);

  // The pair is 1 + 16 * background + foreground. 0x1E is colour 14 on 1, so pair 31; the added 1
  // keeps clear of pair 0.
  EXPECT_EQ(host::cell_style(0x1E, ColorMode::Sixteen), (host::CellStyle{1 + 16 + 14, false, false, false}));
  EXPECT_EQ(host::cell_style(0x80 | 0x47, ColorMode::Sixteen).blink, true);
  const host::CellStyle yellow_on_blue = host::cell_style(0x1E, ColorMode::Eight);
  EXPECT_TRUE(yellow_on_blue.bold);
  EXPECT_FALSE(yellow_on_blue.blank);
  EXPECT_TRUE(host::cell_style(0x11, ColorMode::Eight).blank);

  // With eight colours no text that shows on the PC turns blank: a bright
  // colour on its own dark one gets a readable foreground.
  std::map<short, std::pair<short, short>> eight;
  host::for_each_color_pair(ColorMode::Eight, [&](short pair, short fg, short bg) { eight[pair] = {fg, bg}; });
  for (int attr = 0; attr < 256; ++attr) {
    const host::CellStyle style = host::cell_style(static_cast<uint8_t>(attr), ColorMode::Eight);
    // The foreground has four bits and the background three, as bit 7 is blink. So 0x11 and 0x91
    // are hidden, but 0x19, bright blue on blue, shows.
    const bool hidden_on_pc = (attr & 0x0F) == ((attr >> 4) & 0x07);
    EXPECT_EQ(style.blank, hidden_on_pc) << attr;
    // Holds for blank styles too: their text is hidden by the flag, not by a pair of two equal
    // colours.
    EXPECT_NE(eight[style.pair].first, eight[style.pair].second) << attr;
  }
  const struct {
    uint8_t attr;
    short fg;  // terminal colour the text is drawn in
    bool bold;
  } folded[] = {{0x19, 7, true}, {0x4C, 7, true}, {0x08, 7, false}, {0x7F, 0, true}, {0x1E, 3, true}};
  for (const auto& c : folded) {
    const host::CellStyle style = host::cell_style(c.attr, ColorMode::Eight);
    EXPECT_EQ(eight[style.pair].first, c.fg) << int(c.attr);
    EXPECT_EQ(style.bold, c.bold) << int(c.attr);
  }

  // Every pair a style names is defined, within the terminal's pairs, with
  // the PC's colours in the terminal's numbering.
  for (ColorMode mode : {ColorMode::Sixteen, ColorMode::Eight}) {
    std::map<short, std::pair<short, short>> pairs;
    host::for_each_color_pair(mode, [&](short pair, short fg, short bg) { pairs[pair] = {fg, bg}; });
    for (int attr = 0; attr < 256; ++attr) {
      const host::CellStyle style = host::cell_style(static_cast<uint8_t>(attr), mode);
      ASSERT_TRUE(pairs.count(style.pair)) << attr;
      // Eight colours give 8 * 8 = 64 pairs, numbered from 0. With sixteen the highest is 1 + 16 *
      // 7 + 15 = 128.
      EXPECT_LT(style.pair, mode == ColorMode::Eight ? 64 : 129);
    }
  }
  std::map<short, std::pair<short, short>> pairs;
  host::for_each_color_pair(ColorMode::Sixteen, [&](short pair, short fg, short bg) { pairs[pair] = {fg, bg}; });
  // The PC has blue in bit 0 and red in bit 2, the terminal the other way round: yellow 14 becomes
  // 11, and blue 1 becomes 4.
  EXPECT_EQ(pairs[host::cell_style(0x1E, ColorMode::Sixteen).pair], (std::pair<short, short>{11, 4}));
  EXPECT_EQ(pairs[host::cell_style(0x46, ColorMode::Sixteen).pair], (std::pair<short, short>{3, 1}));
}

TEST(ScreenText, RowsWithoutTrailingBlanks) {
  pc::TextScreen screen;
  const std::string bye = "  Bye bye....";
  for (size_t i = 0; i < bye.size(); ++i)
    screen.put(static_cast<int>(i) + 1, 3,
               {static_cast<uint8_t>(bye[i]), screen.cell(static_cast<int>(i) + 1, 3).attr});
  // Keeps the cell's own attribute, so that only the character differs from an untouched screen.
  screen.put(1, 4, {201, screen.cell(1, 4).attr});
  // Rows 1 and 2 are empty but keep their line ends, and the leading blanks of row 3 stay. The
  // blank rows after the fourth give nothing, not even line ends.
  EXPECT_EQ(host::screen_text(screen), "\n\n  Bye bye....\n\xe2\x95\x94\n");
}

}  // namespace
