#include "host/window/vga_picture.h"

#include <algorithm>
#include <cmath>

namespace host {

bool blink_shown_at(double now_ms) { return std::fmod(now_ms, kBlinkPeriodMs) < kBlinkPeriodMs / 2; }

double next_blink_turn_ms(double now_ms) {
  const double half = kBlinkPeriodMs / 2;
  return (std::floor(now_ms / half) + 1) * half;
}

pc::Cell shown_cell(pc::Cell cell, bool blink_shown) {
  const uint8_t background = (cell.attr >> 4) & 0x07;
  const bool hidden = (cell.attr & 0x80) != 0 && !blink_shown;
  const uint8_t foreground = hidden ? background : cell.attr & 0x0F;
  return {cell.ch, static_cast<uint8_t>(background << 4 | foreground)};
}

VgaPicture::VgaPicture(const Cp437Font& font)
    : font_(font),
      cell_width_(font.width() == 8 ? 9 : font.width()),
      pixels_(static_cast<size_t>(cell_width_ * kColumns) * font.height() * kRows, 0) {}

bool VgaPicture::lit(uint8_t code, int x, int y) const {
  if (x < font_.width()) return font_.pixel(code, x, y);
  // The ninth column: the line-drawing codes join their neighbours.
  return code >= 192 && code <= 223 && font_.pixel(code, font_.width() - 1, y);
}

void VgaPicture::draw_cell(int column, int row, pc::Cell cell) {
  const uint32_t foreground = kVgaPalette[cell.attr & 0x0F];
  const uint32_t background = kVgaPalette[(cell.attr >> 4) & 0x07];
  const int w = width();
  for (int y = 0; y < cell_height(); ++y) {
    uint32_t* line = &pixels_[static_cast<size_t>(row * cell_height() + y) * w + column * cell_width_];
    for (int x = 0; x < cell_width_; ++x) line[x] = lit(cell.ch, x, y) ? foreground : background;
  }
}

PictureRect fit_picture(int window_w, int window_h, int picture_w, int picture_h) {
  const int scale = std::min(window_w / picture_w, window_h / picture_h);
  int w = picture_w * scale;
  int h = picture_h * scale;
  if (scale < 1) {
    // Shrunk: the side that is shorter in proportion decides.
    if (static_cast<long>(window_w) * picture_h <= static_cast<long>(window_h) * picture_w) {
      w = window_w;
      h = std::max(1, static_cast<int>(static_cast<long>(window_w) * picture_h / picture_w));
    } else {
      h = window_h;
      w = std::max(1, static_cast<int>(static_cast<long>(window_h) * picture_w / picture_h));
    }
  }
  return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

}  // namespace host
