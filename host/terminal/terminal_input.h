// Terminal input decoding: the bytes a terminal sends become the PC's key
// codes (a character, or 0 with a scan code) and mouse reports. Pure: the
// caller feeds bytes with the time they arrived and takes the events; a
// lone Esc is told from the start of a sequence by a timeout.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/front_end.h"

namespace host {

class InputDecoder {
 public:
  static constexpr double kDefaultEscapeMs = 25;
  explicit InputDecoder(double escape_timeout_ms = kDefaultEscapeMs) : escape_timeout_ms_(escape_timeout_ms) {}

  // Bytes read from the terminal at now_ms.
  void feed(std::string_view bytes, double now_ms);
  // Every event complete at now_ms; an unfinished Esc sequence whose wait
  // has passed counts as a lone Esc followed by its bytes.
  std::vector<InputEvent> take(double now_ms);
  // When take() must be called again to settle bytes still pending.
  std::optional<double> settle_deadline_ms() const;

 private:
  // Overlong: a control sequence longer than any key's, dropped up to and
  // with its final byte however its bytes arrive.
  enum class Match { Complete, Incomplete, Overlong };
  static constexpr size_t kLongestSequence = 40;
  void skip_overlong_rest();
  Match decode_escape(size_t& length, std::vector<InputEvent>& out) const;
  Match decode_csi(size_t& length, std::vector<InputEvent>& out) const;
  Match decode_ss3(size_t& length, std::vector<InputEvent>& out) const;
  Match decode_high_byte(size_t& length, std::vector<InputEvent>& out) const;

  double escape_timeout_ms_;
  std::string pending_;
  // The rest of an overlong sequence still to come: its parameter bytes
  // (then intermediates), or only intermediates.
  enum class Skipping { kNone, kParameters, kIntermediates };
  Skipping skipping_ = Skipping::kNone;
  double last_byte_ms_ = 0;
};

}  // namespace host
