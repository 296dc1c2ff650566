// The BIOS keyboard buffer: a bounded queue of keys, each a character code
// or, for an extended key, 0 with its scan code. Reading an extended key
// gives 0 first and the scan code on the next read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

// Where a character's key lies, as the BIOS keeps it beside the character:
// the key's scan code (0 when the keyboard cannot tell) and whether Shift
// was held.
struct KeyPlace {
  uint8_t scan = 0;
  bool shifted = false;
  bool operator==(const KeyPlace&) const = default;
};

// The scan codes of the top row's keys "1".."9", "0".
constexpr uint8_t kTopRowFirstScan = 2, kTopRowLastScan = 11;
// What a US keyboard types on the key of that place when it lies in the
// top row ("1".."0" or "!@#$%^&*()"); 0 for every other place.
uint8_t us_top_row_char(KeyPlace place);

class KeyboardBuffer {
 public:
  // The BIOS ring of 16 words keeps one slot free: 15 keys fit.
  static constexpr size_t kCapacity = 15;

  // A key typed on the keyboard; false (and a lost key) when the buffer is full.
  bool push_char(uint8_t ch, KeyPlace place = {});
  bool push_extended(uint8_t scan_code);

  // A key or a pending scan code is waiting.
  bool has_key() const { return pending_scan_.has_value() || !keys_.empty(); }
  // Next code; 0 when nothing waits (callers test has_key first).
  uint8_t read();
  // The scan code of an extended key waits, its 0 already read.
  bool scan_pending() const { return pending_scan_.has_value(); }
  // The place of the character key read last; none after an extended key.
  KeyPlace last_place() const { return last_place_; }
  // CK: discards the typed keys; a scan code already half read survives.
  void flush() { keys_.clear(); }
  size_t size() const { return keys_.size(); }
  // Keys that can still be typed before the buffer is full.
  size_t room() const { return kCapacity - keys_.size(); }
  // How many codes have been read so far: a host can tell whether the
  // program takes its input.
  uint64_t codes_read() const { return codes_read_; }

  // Keyboard port 0x60 as the player reads it: a terminal shows no key
  // releases, so Esc counts as down when it was pressed since the last test
  // and is the last key pressed. On the PC the port shows the latest key:
  // an Esc followed by another key (the Alt-P that starts a play, say) has
  // long been let go, and no later test may take it for one held down.
  bool esc_test();
  // A mouse button pressed: as a later key, it tells that Esc is up.
  void other_input() { esc_since_test_ = false; }

 private:
  struct Key {
    uint8_t ch;
    uint8_t scan;
    bool shifted = false;
  };
  bool push(Key key);
  std::deque<Key> keys_;
  std::optional<uint8_t> pending_scan_;
  KeyPlace last_place_;
  bool esc_since_test_ = false;
  uint64_t codes_read_ = 0;
};

}  // namespace pc
