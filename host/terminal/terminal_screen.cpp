#include "host/terminal/terminal_screen.h"

namespace host {

namespace {

constexpr int kColumns = pc::TextScreen::kColumns;
constexpr int kRows = pc::TextScreen::kRows;

// PC colour numbers (blue first) to a terminal's (red first).
constexpr short kTerminalColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Eight colours: pairs for every background with each of the seven other
// foregrounds; a foreground equal to its background shows only background.
short folded_pair(int fg, int bg) { return static_cast<short>(1 + bg * 7 + (fg < bg ? fg : fg - 1)); }

// The foreground that keeps a bright colour readable on its own dark
// colour (light blue on blue), which eight colours cannot tell apart: dark
// grey on black becomes grey; others white, bold as they were, or black on
// grey.
short bright_on_own_colour(int fg, bool& bold) {
  if (fg == 8) {
    bold = false;
    return 7;
  }
  return fg == 15 ? 0 : 7;
}

}  // namespace

ColorMode color_mode(int colors, int pairs) {
  if (colors >= 16 && pairs > 128) return ColorMode::Sixteen;
  if (colors >= 8 && pairs > 56) return ColorMode::Eight;
  return ColorMode::None;
}

CellStyle cell_style(uint8_t attr, ColorMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellStyle style;
  style.blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColorMode::Sixteen:
      style.pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColorMode::Eight:
      style.bold = (fg & 8) != 0;
      if ((fg & 7) != bg) {
        style.pair = folded_pair(fg & 7, bg);
      } else if (fg == bg) {
        style.blank = true;  // hidden on the PC too
        style.pair = folded_pair(bg == 7 ? 0 : 7, bg);
      } else {
        style.pair = folded_pair(bright_on_own_colour(fg, style.bold), bg);
      }
      break;
    case ColorMode::None:
      style.bold = (fg & 8) != 0;
      break;
  }
  return style;
}

void for_each_color_pair(ColorMode mode, const std::function<void(short, short, short)>& define) {
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      if (mode == ColorMode::Sixteen) {
        const short terminal_fg = static_cast<short>(kTerminalColor[fg & 7] + (fg & 8));
        define(static_cast<short>(1 + bg * 16 + fg), terminal_fg, kTerminalColor[bg]);
      } else if (mode == ColorMode::Eight && fg < 8 && fg != bg) {
        define(folded_pair(fg, bg), kTerminalColor[fg], kTerminalColor[bg]);
      }
    }
  }
}

}  // namespace host
