#include "pc/mouse.h"

#include <algorithm>

namespace pc {

uint16_t MouseDriver::reset() {
  if (!installed_) return 0;
  visible_count_ = -1;
  unread_left_press_ = false;
  x_ = kWidth / 2;
  y_ = kHeight / 2;
  return 0xFFFF;
}

void MouseDriver::show() {
  if (installed_ && visible_count_ < 0) ++visible_count_;
}

void MouseDriver::hide() {
  if (installed_) --visible_count_;
}

void MouseDriver::read(int16_t& x, int16_t& y, uint16_t& buttons) {
  if (!installed_) return;
  x = static_cast<int16_t>(x_);
  y = static_cast<int16_t>(y_);
  buttons = static_cast<uint16_t>(buttons_ | (unread_left_press_ ? 1 : 0));
  unread_left_press_ = false;
}

void MouseDriver::set_position(int x, int y) {
  // Text mode keeps the pointer on cell boundaries.
  x_ = std::clamp(x, 0, kWidth - 1) / 8 * 8;
  y_ = std::clamp(y, 0, kHeight - 1) / 8 * 8;
}

}  // namespace pc
