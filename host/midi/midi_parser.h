// Splits a MIDI byte stream into channel messages (running status kept;
// system messages are skipped).
#pragma once
#include <cstdint>
#include <optional>

namespace host {

struct MidiMessage {
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
  int length = 0;  // bytes of the whole message, 2 or 3
  uint8_t type() const { return status & 0xF0; }
  uint8_t channel() const { return status & 0x0F; }
};

class MidiParser {
 public:
  std::optional<MidiMessage> feed(uint8_t b) {
    if (b >= 0xF8) return std::nullopt;  // real-time bytes interleave freely
    if (b >= 0xF0) {
      status_ = 0;  // system common and exclusive: not ours, cancels running status
      return std::nullopt;
    }
    if (b & 0x80) {
      status_ = b;
      count_ = 0;
      return std::nullopt;
    }
    if (status_ == 0) return std::nullopt;
    data_[count_++] = b;
    const int needed = data_bytes(status_);
    if (count_ < needed) return std::nullopt;
    count_ = 0;
    return MidiMessage{status_, data_[0], needed > 1 ? data_[1] : uint8_t{0}, needed + 1};
  }

  static int data_bytes(uint8_t status) {
    const uint8_t type = status & 0xF0;
    return (type == 0xC0 || type == 0xD0) ? 1 : 2;
  }

 private:
  uint8_t status_ = 0;
  uint8_t data_[2] = {};
  int count_ = 0;
};

}  // namespace host
