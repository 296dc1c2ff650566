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

uint8_t us_top_row_char(KeyPlace place) {
  if (place.scan < kTopRowFirstScan || place.scan > kTopRowLastScan) return 0;
  const int index = place.scan - kTopRowFirstScan;
  return static_cast<uint8_t>((place.shifted ? "!@#$%^&*()" : "1234567890")[index]);
}

bool KeyboardBuffer::push_char(uint8_t ch, KeyPlace place) { return push({ch, place.scan, place.shifted}); }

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
  last_place_ = key.ch == 0 ? KeyPlace{} : KeyPlace{key.scan, key.shifted};
  return key.ch;
}

bool KeyboardBuffer::esc_test() {
  const bool down = esc_since_test_;
  esc_since_test_ = false;
  return down;
}

}  // namespace pc
