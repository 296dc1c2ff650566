#include "pc/keyboard.h"

namespace pc {

namespace {
constexpr uint8_t kEsc = 27;
}

bool KeyboardBuffer::push(Key key) {
  esc_since_test_ = key.ch == kEsc;
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

bool KeyboardBuffer::push_char(uint8_t ch) { return push({ch, 0}); }

bool KeyboardBuffer::push_extended(uint8_t scan_code) { return push({0, scan_code}); }

uint8_t KeyboardBuffer::read() {
  if (!has_key()) return 0;
  ++codes_read_;
  if (pending_scan_) {
    const uint8_t scan = *pending_scan_;
    pending_scan_.reset();
    return scan;
  }
  const Key key = keys_.front();
  keys_.pop_front();
  if (key.ch == 0) pending_scan_ = key.scan;
  return key.ch;
}

bool KeyboardBuffer::esc_test() {
  const bool down = esc_since_test_;
  esc_since_test_ = false;
  return down;
}

}  // namespace pc
