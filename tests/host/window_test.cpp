// The window's parts that need no display: console fonts through their
// Unicode tables, the VGA picture and its blink, where the picture lies in
// a window, the keys, and which front end a start chooses.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "host/entry.h"
#include "host/window/console_font.h"
#include "host/window/vga_picture.h"
#include "host/window/window_keys.h"

namespace {

using host::InputEvent;

// A PSF 2 font of 8x2 glyphs; glyph g is the byte g in both rows. table
// holds each glyph's Unicode entries, UTF-8, as the format lists them.
std::vector<uint8_t> psf2_font(int glyphs, const std::vector<std::string>& table) {
  std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0};
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  word(static_cast<uint32_t>(glyphs));
  word(2);  // bytes per glyph
  word(2);  // height
  word(8);  // width
  for (int g = 0; g < glyphs; ++g) b.insert(b.end(), {static_cast<uint8_t>(g), static_cast<uint8_t>(g)});
  for (const std::string& entries : table) {
    b.insert(b.end(), entries.begin(), entries.end());
    b.push_back(0xFF);
  }
  return b;
}

host::PsfFont parsed(const std::vector<uint8_t>& bytes) {
  host::PsfFont font;
  std::string error;
  EXPECT_TRUE(host::parse_psf(bytes, font, error)) << error;
  return font;
}

int lit_count(const host::Cp437Font& font, uint8_t code) {
  int count = 0;
  for (int y = 0; y < font.height(); ++y)
    for (int x = 0; x < font.width(); ++x) count += font.pixel(code, x, y);
  return count;
}

TEST(ConsoleFont, Psf2GlyphsAreFoundThroughTheUnicodeTable) {
  // Glyph 1 is "A"; glyph 2 is the box corner, listed after a sequence
  // (0xFE starts one) that must not count as its own entry; glyph 3 is
  // listed only inside a sequence.
  const host::PsfFont font = parsed(psf2_font(4, {"", "A",
                                                  "\xe2\x95\x94\xfe"
                                                  "B\xcc\x81",
                                                  "\xfe"
                                                  "C"}));
  EXPECT_EQ(font.glyph_of.at(U'A'), 1);
  EXPECT_EQ(font.glyph_of.at(U'\u2554'), 2);
  EXPECT_EQ(font.glyph_of.count(U'B'), 0u);
  EXPECT_EQ(font.glyph_of.count(U'C'), 0u);
  const host::Cp437Font cp437 = host::Cp437Font::gather({font});
  // Glyph 1's rows are the byte 1: the rightmost pixel lit.
  EXPECT_TRUE(cp437.pixel('A', 7, 0));
  EXPECT_FALSE(cp437.pixel('A', 0, 0));
  EXPECT_TRUE(cp437.pixel(201, 6, 1));  // glyph 2: byte 2
  EXPECT_EQ(lit_count(cp437, 'C'), 0);
}

TEST(ConsoleFont, AGlyphMissingFromTheFirstFontComesFromTheNext) {
  const host::PsfFont first = parsed(psf2_font(2, {"", "A"}));
  const host::PsfFont second = parsed(psf2_font(4, {"", "", "A", "B"}));
  const host::Cp437Font font = host::Cp437Font::gather({first, second});
  EXPECT_EQ(lit_count(font, 'A'), 2);  // the first font's glyph 1
  EXPECT_EQ(lit_count(font, 'B'), 4);  // the second's glyph 3: two bits in each of two rows
  EXPECT_TRUE(font.pixel('B', 6, 0));
  const auto& missing = font.missing();
  EXPECT_NE(std::find(missing.begin(), missing.end(), 'C'), missing.end());
  EXPECT_EQ(std::find(missing.begin(), missing.end(), 'B'), missing.end());
}

TEST(ConsoleFont, AGlyphDrawnAsTheCodeWinsOverAStandIn) {
  // The first font lists the double line only as a stand-in on its single
  // line (glyph 1); the second draws it as itself (glyph 3).
  const host::PsfFont first = parsed(psf2_font(2, {"", "\xe2\x94\x80\xe2\x95\x90"}));
  const host::PsfFont second = parsed(psf2_font(4, {"", "", "", "\xe2\x95\x90"}));
  EXPECT_EQ(first.glyph_of.at(U'\u2550'), 1);
  EXPECT_EQ(first.drawn_as.count(U'\u2550'), 0u);
  const host::Cp437Font font = host::Cp437Font::gather({first, second});
  EXPECT_EQ(lit_count(font, 205), 4);  // the second font's glyph 3
  EXPECT_EQ(lit_count(font, 196), 2);  // the first font's own single line
  // With no font drawing it as itself, the stand-in serves.
  EXPECT_EQ(lit_count(host::Cp437Font::gather({first}), 205), 2);
}

TEST(ConsoleFont, Psf1WithItsTableAndGzipReading) {
  // PSF 1, 256 glyphs of height 1, a table with 'Z' on glyph 90.
  std::vector<uint8_t> b = {0x36, 0x04, 0x02, 1};
  for (int g = 0; g < 256; ++g) b.push_back(static_cast<uint8_t>(g));
  for (int g = 0; g < 256; ++g) {
    if (g == 90) b.insert(b.end(), {'Z', 0});
    b.insert(b.end(), {0xFF, 0xFF});
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("psf1-" + std::to_string(::getpid()) + ".psf.gz")).string();
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  gzwrite(file, b.data(), static_cast<unsigned>(b.size()));
  gzclose(file);
  host::PsfFont font;
  std::string error;
  ASSERT_TRUE(host::read_psf(path, font, error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.glyph_of.at(U'Z'), 90);
  EXPECT_TRUE(font.pixel(90, 1, 0));  // 90 = 0b01011010
  EXPECT_FALSE(font.pixel(90, 0, 0));
}

TEST(ConsoleFont, FontsThatCannotBeUsedAreRefused) {
  host::PsfFont font;
  std::string error;
  std::vector<uint8_t> no_table = psf2_font(1, {""});
  no_table[12] = 0;
  EXPECT_FALSE(host::parse_psf(no_table, font, error));
  EXPECT_NE(error.find("Unicode"), std::string::npos);
  std::vector<uint8_t> cut = psf2_font(4, {});
  cut.resize(36);
  EXPECT_FALSE(host::parse_psf(cut, font, error));
  EXPECT_FALSE(host::parse_psf({'h', 'e', 'l', 'l', 'o'}, font, error));
  EXPECT_FALSE(host::read_psf("/nonexistent/font.psf", font, error));
  host::Cp437Font loaded;
  EXPECT_FALSE(host::load_window_font("/nonexistent/font.psf", loaded, error));
}

TEST(ConsoleFont, ThePackagedFontsGiveEveryCodeItsGlyph) {
  host::Cp437Font font;
  std::string error;
  ASSERT_TRUE(host::load_window_font("", font, error)) << error;
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 16);
  EXPECT_TRUE(font.missing().empty()) << font.missing().size() << " codes missing, first " << int(font.missing()[0]);
  for (const uint8_t blank : {0, 32, 255}) EXPECT_EQ(lit_count(font, blank), 0) << int(blank);
  EXPECT_EQ(lit_count(font, 219), 8 * 16);  // full block
  for (int x = 0; x < 8; ++x) {
    EXPECT_TRUE(font.pixel(220, x, 15) && !font.pixel(220, x, 0)) << x;  // lower half block
    EXPECT_TRUE(font.pixel(223, x, 0) && !font.pixel(223, x, 15)) << x;  // upper half block
  }
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(font.pixel(221, 0, y) && !font.pixel(221, 7, y)) << y;  // left half
  // The shades darken from 176 to 178; every picture of 1..31 has a glyph.
  EXPECT_LT(lit_count(font, 176), lit_count(font, 177));
  EXPECT_LT(lit_count(font, 177), lit_count(font, 178));
  for (int code = 1; code < 32; ++code) EXPECT_GT(lit_count(font, static_cast<uint8_t>(code)), 0) << code;
  // Double lines are not single ones.
  const auto same = [&](uint8_t a, uint8_t b) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        if (font.pixel(a, x, y) != font.pixel(b, x, y)) return false;
    return true;
  };
  EXPECT_FALSE(same(205, 196));
  EXPECT_FALSE(same(186, 179));
  EXPECT_FALSE(same(201, 218));
  for (int code = 'A'; code < 'Z'; ++code) EXPECT_FALSE(same(code, code + 1)) << char(code);
}

TEST(ConsoleFont, AChosenFontIsFirstAndThePackagedOnesFillIn) {
  // A Terminus font of the package: its own letters, but it draws no
  // pictures for codes 1..31; those come from the VGA fonts.
  const std::string chosen = "/usr/share/consolefonts/Lat15-Terminus16.psf.gz";
  host::PsfFont terminus;
  std::string error;
  ASSERT_TRUE(host::read_psf(chosen, terminus, error)) << error;
  host::Cp437Font font, standard;
  ASSERT_TRUE(host::load_window_font(chosen, font, error)) << error;
  ASSERT_TRUE(host::load_window_font("", standard, error)) << error;
  EXPECT_TRUE(font.missing().empty());
  const int a = terminus.drawn_as.at(U'A');
  bool differs_from_standard = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(font.pixel('A', x, y), terminus.pixel(a, x, y)) << x << "," << y;
      differs_from_standard = differs_from_standard || font.pixel('A', x, y) != standard.pixel('A', x, y);
    }
  }
  EXPECT_TRUE(differs_from_standard);
  EXPECT_EQ(terminus.glyph_of.count(U'\u263A'), 0u);
  EXPECT_EQ(lit_count(font, 1), lit_count(standard, 1));  // the smiling face
}

host::Cp437Font tiny_font() {
  // Glyph 'A' and the horizontal line 196 lit in their last column only.
  const host::PsfFont font = parsed(psf2_font(2, {"", "A\xe2\x94\x80\xe2\x94\x82"}));
  return host::Cp437Font::gather({font});
}

TEST(VgaPicture, TheNinthColumnRepeatsTheEighthOnlyForLineDrawing) {
  const host::Cp437Font font = tiny_font();
  const host::VgaPicture picture(font);
  EXPECT_EQ(picture.cell_width(), 9);
  EXPECT_EQ(picture.width(), 720);
  EXPECT_TRUE(picture.lit(196, 7, 0));
  EXPECT_TRUE(picture.lit(196, 8, 0));  // 196 is in 192..223
  EXPECT_TRUE(picture.lit(179, 7, 0));
  EXPECT_FALSE(picture.lit(179, 8, 0));  // 179 is not
  EXPECT_FALSE(picture.lit('A', 8, 0));
}

TEST(VgaPicture, ACellInItsColours) {
  const host::Cp437Font font = tiny_font();
  host::VgaPicture picture(font);
  picture.draw_cell(1, 2, {'A', 0x1E});  // yellow on blue
  const auto at = [&](int x, int y) { return picture.pixels()[static_cast<size_t>(y) * picture.width() + x]; };
  EXPECT_EQ(at(9 + 7, 4), 0xFFFF55u);
  EXPECT_EQ(at(9 + 0, 4), 0x0000AAu);
  EXPECT_EQ(at(9 + 8, 5), 0x0000AAu);
  EXPECT_EQ(at(0, 0), 0x000000u);
}

TEST(VgaPicture, BlinkHidesTheTextForHalfThePeriod) {
  EXPECT_NEAR(1000 / host::kBlinkPeriodMs, 1.9, 0.05);
  const double half = host::kBlinkPeriodMs / 2;
  EXPECT_TRUE(host::blink_shown_at(0));
  EXPECT_TRUE(host::blink_shown_at(half - 1));
  EXPECT_FALSE(host::blink_shown_at(half + 1));
  EXPECT_TRUE(host::blink_shown_at(2 * half + 1));
  EXPECT_DOUBLE_EQ(host::next_blink_turn_ms(1), half);
  EXPECT_DOUBLE_EQ(host::next_blink_turn_ms(half + 1), 2 * half);
  // Blinking white on red: shown, then only red; bright backgrounds do not
  // exist (bit 7 is the blink).
  EXPECT_EQ(host::shown_cell({'X', 0xCF}, true), (pc::Cell{'X', 0x4F}));
  EXPECT_EQ(host::shown_cell({'X', 0xCF}, false), (pc::Cell{'X', 0x44}));
  EXPECT_EQ(host::shown_cell({'X', 0x1E}, false), (pc::Cell{'X', 0x1E}));
}

TEST(VgaPicture, WherePictureLiesInAWindow) {
  const struct {
    int w, h;
    host::PictureRect rect;
  } cases[] = {
      {720, 400, {0, 0, 720, 400}},       {1440, 800, {0, 0, 1440, 800}},    {1920, 1080, {240, 140, 1440, 800}},
      {1000, 1000, {140, 300, 720, 400}}, {2160, 1300, {0, 50, 2160, 1200}}, {360, 400, {0, 100, 360, 200}},
      {720, 100, {270, 0, 180, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(host::fit_picture(c.w, c.h, 720, 400), c.rect) << c.w << "x" << c.h;
}

TEST(WindowKeys, KeysBecomeThePcKeys) {
  using E = InputEvent;
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    std::optional<InputEvent> pc;
  } cases[] = {
      {SDLK_b, KMOD_LALT, E::extended(48)},
      {SDLK_q, KMOD_RALT, E::extended(16)},
      {SDLK_m, KMOD_LALT | KMOD_CAPS, E::extended(50)},
      {SDLK_1, KMOD_LALT, E::extended(120)},
      {SDLK_F1, 0, E::extended(59)},
      {SDLK_F10, 0, E::extended(68)},
      {SDLK_F1, KMOD_LSHIFT, E::extended(84)},
      {SDLK_F6, KMOD_RSHIFT, E::extended(89)},
      {SDLK_F2, KMOD_LCTRL, E::extended(95)},
      {SDLK_F3, KMOD_LALT, E::extended(106)},
      {SDLK_F11, 0, E::extended(133)},
      {SDLK_UP, 0, E::extended(72)},
      {SDLK_DOWN, 0, E::extended(80)},
      {SDLK_LEFT, 0, E::extended(75)},
      {SDLK_RIGHT, 0, E::extended(77)},
      {SDLK_HOME, 0, E::extended(71)},
      {SDLK_END, 0, E::extended(79)},
      {SDLK_PAGEUP, 0, E::extended(73)},
      {SDLK_PAGEDOWN, 0, E::extended(81)},
      {SDLK_INSERT, 0, E::extended(82)},
      {SDLK_DELETE, 0, E::extended(83)},
      {SDLK_LEFT, KMOD_LCTRL, E::extended(115)},
      {SDLK_KP_8, 0, E::extended(72)},
      {SDLK_KP_8, KMOD_NUM, std::nullopt},
      {SDLK_RETURN, 0, E::character(13)},
      {SDLK_KP_ENTER, 0, E::character(13)},
      {SDLK_ESCAPE, 0, E::character(27)},
      {SDLK_BACKSPACE, 0, E::character(8)},
      {SDLK_TAB, 0, E::character(9)},
      {SDLK_TAB, KMOD_LSHIFT, E::extended(15)},
      {SDLK_c, KMOD_LCTRL, E::character(3)},
      {SDLK_n, KMOD_RCTRL, E::character(14)},
      {SDLK_c, 0, std::nullopt},
      {SDLK_c, KMOD_LSHIFT, std::nullopt},
      {SDLK_4, 0, std::nullopt},
      {SDLK_q, KMOD_MODE, std::nullopt},
      {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::pc_key_of(c.key, c.mod), c.pc) << SDL_GetKeyName(c.key) << " mod " << c.mod;
}

// SDL reports AltGr as right Alt; the press's text tells them apart.
TEST(WindowKeys, RightAltTypingAnotherCharacterIsAltGr) {
  using E = InputEvent;
  const struct {
    SDL_Keycode key;
    uint16_t mod;
    const char* text;
    std::optional<InputEvent> pc;  // none: the text is the key
  } cases[] = {
      {SDLK_q, KMOD_RALT, "@", std::nullopt},             // German AltGr+Q, not Alt-Q
      {SDLK_7, KMOD_RALT, "{", std::nullopt},             // not Alt-7
      {SDLK_e, KMOD_RALT, "\xe2\x82\xac", std::nullopt},  // the euro sign, not Alt-E
      {SDLK_m, KMOD_RALT, "\xc2\xb5", std::nullopt},      // micro sign, not Alt-M
      {SDLK_q, KMOD_LALT, "q", E::extended(16)},
      {SDLK_q, KMOD_LALT, "", E::extended(16)},
      {SDLK_q, KMOD_RALT, "", E::extended(16)},   // US layout: Alt without text
      {SDLK_q, KMOD_RALT, "q", E::extended(16)},  // or with the key's own letter
      {SDLK_q, KMOD_RALT | KMOD_LSHIFT, "Q", E::extended(16)},
      {SDLK_0, KMOD_RALT, "0", E::extended(129)},
      {SDLK_BACKSPACE, KMOD_RALT, "", E::extended(14)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::pc_key_of(c.key, c.mod, c.text), c.pc)
        << SDL_GetKeyName(c.key) << " mod " << c.mod << " " << c.text;
    EXPECT_EQ(host::alt_held(c.key, c.mod, c.text), c.pc.has_value()) << SDL_GetKeyName(c.key) << " " << c.text;
  }
}

TEST(WindowKeys, TypedTextBecomesCodePage437Characters) {
  const auto codes = [](const char* text) {
    std::vector<int> out;
    for (const InputEvent& key : host::pc_keys_of_text(text)) {
      EXPECT_EQ(key.kind, InputEvent::Kind::Char);
      out.push_back(key.code);
    }
    return out;
  };
  EXPECT_EQ(codes("c"), (std::vector<int>{'c'}));
  EXPECT_EQ(codes("C#"), (std::vector<int>{'C', '#'}));
  EXPECT_EQ(codes("\xc3\xa4\xc3\x84"), (std::vector<int>{132, 142}));  // a and A with diaeresis
  EXPECT_EQ(codes("\xe2\x82\xac"), (std::vector<int>{}));              // the euro sign: not in the code page
}

TEST(WindowKeys, TheTopRowKeysHaveTheirPcScanCodes) {
  EXPECT_EQ(host::pc_scan_of(SDL_SCANCODE_1), 2);
  EXPECT_EQ(host::pc_scan_of(SDL_SCANCODE_3), 4);
  EXPECT_EQ(host::pc_scan_of(SDL_SCANCODE_0), 11);
  EXPECT_EQ(host::pc_scan_of(SDL_SCANCODE_Q), 0);
  EXPECT_EQ(host::pc_scan_of(SDL_SCANCODE_KP_4), 0) << "the keypad types its digits itself";
}

TEST(FrontEndChoice, TheTerminalUnlessAWindowIsAskedForOrThereIsNoTerminal) {
  using host::FrontEndChoice;
  const struct {
    bool want_window, terminal, display;
    FrontEndChoice choice;
  } cases[] = {
      {false, true, true, FrontEndChoice::Terminal},  {false, true, false, FrontEndChoice::Terminal},
      {false, false, true, FrontEndChoice::Window},   {false, false, false, FrontEndChoice::NoTerminal},
      {true, true, true, FrontEndChoice::Window},     {true, false, true, FrontEndChoice::Window},
      {true, true, false, FrontEndChoice::NoDisplay}, {true, false, false, FrontEndChoice::NoDisplay},
  };
  for (const auto& c : cases)
    EXPECT_EQ(host::choose_front_end(c.want_window, c.terminal, c.display), c.choice)
        << c.want_window << c.terminal << c.display;
}

}  // namespace
