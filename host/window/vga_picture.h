// The PC's text screen as a VGA in 80x25 text mode shows it: each cell a
// glyph of the font in one of the 16 colours of the VGA palette on one of
// its first 8, a ninth pixel column after 8-pixel glyphs (the line-drawing
// codes 192..223 repeat their eighth column there, as the hardware does),
// and text of the blink attribute turned on and off at the hardware's rate.
// No window in here: the picture is plain pixels.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/window/console_font.h"
#include "pc/text_screen.h"

namespace host {

// The VGA text palette, 0xRRGGBB, by PC colour number.
constexpr std::array<uint32_t, 16> kVgaPalette = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Blinking text is shown for one half of the period and hidden for the
// other: about 1.9 Hz, 16 frames shown and 16 hidden at 60 frames a second.
constexpr double kBlinkPeriodMs = 1000.0 / 1.875;
// Whether blinking text is shown at that time.
bool blink_shown_at(double now_ms);
// The next time the blink turns.
double next_blink_turn_ms(double now_ms);

// The cell as it looks at a blink phase, its attribute without the blink
// bit: hidden blinking text leaves only its background (foreground made
// equal to it).
pc::Cell shown_cell(pc::Cell cell, bool blink_shown);

class VgaPicture {
 public:
  static constexpr int kColumns = pc::TextScreen::kColumns;
  static constexpr int kRows = pc::TextScreen::kRows;

  explicit VgaPicture(const Cp437Font& font);

  int cell_width() const { return cell_width_; }
  int cell_height() const { return font_.height(); }
  int width() const { return cell_width_ * kColumns; }
  int height() const { return cell_height() * kRows; }
  // Pixels as 0xRRGGBB, row after row.
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  // Draws a cell as shown (see shown_cell); column and row from 0.
  void draw_cell(int column, int row, pc::Cell cell);
  // Whether pixel x (0..cell_width-1), y of the code's cell is foreground.
  bool lit(uint8_t code, int x, int y) const;

 private:
  const Cp437Font& font_;
  int cell_width_;
  std::vector<uint32_t> pixels_;
};

// Where the picture lies in a window of that size: the largest whole
// multiple of its size that fits, centred, black around it; in a window
// smaller than the picture, shrunk to fit, keeping its proportions.
struct PictureRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PictureRect&) const = default;
};
PictureRect fit_picture(int window_w, int window_h, int picture_w, int picture_h);

}  // namespace host
