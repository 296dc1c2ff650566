// How an attribute byte of the PC's screen becomes a terminal's colour
// pair and styles.
// No terminal in here, so all of it can be checked on its own.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/front_end.h"
#include "pc/text_screen.h"

namespace host {

enum class ColorMode { None, Eight, Sixteen };
// The colour support of a terminal with that many colours and pairs.
ColorMode color_mode(int colors, int pairs);

// How one attribute byte is drawn.
struct CellStyle {
  short pair = 0;
  bool bold = false;   // bright foreground on a terminal of 8 colours
  bool blink = false;  // attribute bit 7
  // The foreground equals the background (hidden on the PC too): draw a
  // space. A bright colour on its own dark one is drawn in another colour.
  bool blank = false;
  bool operator==(const CellStyle&) const = default;
};
CellStyle cell_style(uint8_t attr, ColorMode mode);

// Every colour pair a mode uses, with its terminal foreground and background
// colour numbers (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; +8 bright).
void for_each_color_pair(ColorMode mode, const std::function<void(short pair, short fg, short bg)>& define);

}  // namespace host
