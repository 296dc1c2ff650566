// The mouse driver of interrupt 0x33, functions 0..4, in the 640x200
// virtual screen of 80-column text mode (8x8 pixels per cell). The host
// feeds it pointer positions and button states.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

namespace pc {

class MouseDriver {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  // Whether a pointing device is there at all (the host decides).
  void set_installed(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }

  // Function 0: nonzero (0xFFFF) when installed; the pointer is hidden and centred.
  uint16_t reset();
  // Functions 1 and 2: the driver counts shows against hides.
  void show();
  void hide();
  // The driver's counter starts at -1 (hidden); a show brings it to 0 (shown).
  bool pointer_visible() const { return installed_ && visible_count_ >= 0; }
  // Function 3: position and buttons (bit 0 left, bit 1 right).
  void read(int16_t& x, int16_t& y, uint16_t& buttons);
  // Function 4: moves the pointer.
  void set_position(int x, int y);

  int x() const { return x_; }
  int y() const { return y_; }
  // Host side: where the pointer is (pixels) and what is held.
  void host_move(int x, int y) {
    set_position(x, y);
    host_x_ = x_;
    host_y_ = y_;
  }
  // Where the host last put the pointer, whatever function 4 did since:
  // the hand that moves the mouse, told apart from the program.
  int host_x() const { return host_x_; }
  int host_y() const { return host_y_; }
  // A left press let go before the program read the buttons is still
  // reported down by the next read, so a quick click is never lost.
  void host_buttons(bool left, bool right) {
    const uint16_t now = (left ? 1 : 0) | (right ? 2 : 0);
    unread_left_press_ = unread_left_press_ || ((now & 1) != 0 && (buttons_ & 1) == 0);
    const bool pressed = (now & ~buttons_) != 0;
    buttons_ = now;
    if (pressed && on_press_) on_press_();
  }
  // Told of every button the host reports pressed.
  void set_press_listener(std::function<void()> listener) { on_press_ = std::move(listener); }

 private:
  bool installed_ = false;
  int visible_count_ = -1;  // hidden after a reset
  int x_ = kWidth / 2;
  int y_ = kHeight / 2;
  int host_x_ = kWidth / 2;
  int host_y_ = kHeight / 2;
  uint16_t buttons_ = 0;
  bool unread_left_press_ = false;
  std::function<void()> on_press_;
};

}  // namespace pc
