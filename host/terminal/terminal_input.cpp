#include "host/terminal/terminal_input.h"

#include <algorithm>

#include "console/keys.h"
#include "host/terminal/terminal_cp437.h"

namespace host {

namespace {

constexpr char kEsc = 0x1B;
using Action = InputEvent::MouseAction;

using namespace key;

// The modifier parameter of an xterm-style sequence: 1 + the bits of
// Shift (1), Alt (2) and Ctrl (4); a PC key takes one modifier, Alt first.
enum class Modifier { None, Shift, Alt, Ctrl };
Modifier modifier_of(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits & 2) return Modifier::Alt;
  if (bits & 4) return Modifier::Ctrl;
  if (bits & 1) return Modifier::Shift;
  return Modifier::None;
}

// A function key 1..12 with the modifier parameter of its sequence.
InputEvent function_key(int number, int modifier) {
  const bool high = number >= 11;
  const uint8_t index = static_cast<uint8_t>(high ? number - 11 : number - 1);
  switch (modifier_of(modifier)) {
    case Modifier::Shift:
      return InputEvent::extended((high ? kShiftF11 : kShiftF1) + index);
    case Modifier::Alt:
      return InputEvent::extended((high ? kAltF11 : kAltF1) + index);
    case Modifier::Ctrl:
      return InputEvent::extended((high ? kCtrlF11 : kCtrlF1) + index);
    case Modifier::None:
      break;
  }
  return InputEvent::extended((high ? kF11 : kF1) + index);
}

// The key of a "CSI number ~" sequence; nullopt for one without a key.
std::optional<InputEvent> tilde_key(int number, int modifier) {
  switch (number) {
    case 1:
    case 7:
      return InputEvent::extended(kHome);
    case 2:
      return InputEvent::extended(kInsert);
    case 3:
      return InputEvent::extended(kDelete);
    case 4:
    case 8:
      return InputEvent::extended(kEnd);
    case 5:
      return InputEvent::extended(kPgUp);
    case 6:
      return InputEvent::extended(kPgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(number - 10, modifier);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(number - 11, modifier);
    // rxvt and the Linux console send Shift-F1 and Shift-F2 as F11 and
    // F12, which the editor has no use for; Shift with F3..F10 comes as
    // the second function key bank (F13..F20).
    case 23:
    case 24:
      return modifier <= 1 ? function_key(number - 22, 2) : function_key(number - 12, modifier);
    case 25:
    case 26:
      return function_key(number - 22, 2);
    case 28:
    case 29:
      return function_key(number - 23, 2);
    case 31:
    case 32:
    case 33:
    case 34:
      return function_key(number - 24, 2);
    default:
      return std::nullopt;
  }
}

// The key of a sequence ending in a letter (CSI or SS3).
std::optional<InputEvent> letter_key(char final, int modifier) {
  switch (final) {
    case 'A':
      return InputEvent::extended(kUp);
    case 'B':
      return InputEvent::extended(kDown);
    case 'C':
      return InputEvent::extended(kRight);
    case 'D':
      return InputEvent::extended(kLeft);
    case 'H':
      return InputEvent::extended(kHome);
    case 'F':
      return InputEvent::extended(kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return function_key(final - 'P' + 1, modifier);
    case 'Z':
      return InputEvent::extended(kShiftTab);
    default:
      return std::nullopt;
  }
}

// Keypad keys in application mode (SS3 with a lower-case final).
std::optional<InputEvent> keypad_key(char final) {
  if (final == 'M') return InputEvent::character(13);
  if (final == 'X') return InputEvent::character('=');
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // j..y
  if (final >= 'j' && final <= 'y') return InputEvent::character(static_cast<uint8_t>(kKeypad[final - 'j']));
  return std::nullopt;
}

// The number a parameter begins with (0 if none), held below 2^20 so
// that no run of digits overflows.
int leading_number(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(value * 10 + (c - '0'), 1 << 20);
  }
  return value;
}

std::vector<int> parameters(std::string_view text) {
  std::vector<int> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    values.push_back(leading_number(text.substr(start, end - start)));
    start = end + 1;
  }
  return values;
}

// A mouse report's button byte: wheel reports are left out.
std::optional<InputEvent> mouse_event(int code, bool released, int column, int row) {
  if (code & 64) return std::nullopt;
  const int button = code & 3;
  Action action = Action::Press;
  if (code & 32)
    action = Action::Motion;
  else if (released || button == 3)
    action = Action::Release;
  return InputEvent::mouse(action, button, column, row);
}

// A key sent as its character code and modifier parameter, as terminals do
// with CSI-u ("ESC [ code ; modifier u") and xterm's modifyOtherKeys
// ("ESC [ 27 ; modifier ; code ~").
std::optional<InputEvent> coded_key(int code, int modifier) {
  if (code == 127) code = 8;
  if (code == 10) code = 13;
  switch (modifier_of(modifier)) {
    case Modifier::Alt:
      if (code == 8) return InputEvent::extended(kAltBackspace);
      if (const uint8_t scan = alt_scan_code(code < 128 ? static_cast<uint8_t>(code) : 0); scan != 0)
        return InputEvent::extended(scan);
      return std::nullopt;
    case Modifier::Ctrl:
      if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) return InputEvent::character(code & 0x1F);
      break;
    case Modifier::Shift:
      if (code == 9) return InputEvent::extended(kShiftTab);
      break;
    case Modifier::None:
      break;
  }
  if (code > 0 && code < 128) return InputEvent::character(static_cast<uint8_t>(code));
  if (const int glyph = unicode_to_cp437(static_cast<char32_t>(code)); code >= 128 && glyph >= 0)
    return InputEvent::character(static_cast<uint8_t>(glyph));
  return std::nullopt;
}

// rxvt ends its Shift forms of the tilde keys in '$' (ESC [ 7 $ is
// Shift-Home), a byte that is an intermediate in other sequences: with only
// digits before it, it is this final byte. end is where the parameters end.
bool is_shift_dollar(std::string_view p, size_t end) {
  return end > 2 && end < p.size() && p[end] == '$' && p.find_first_not_of("0123456789", 2) == end;
}

bool is_control(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool is_continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// A byte with the meta bit: Alt with its character, if that has a scan code.
void meta_key(uint8_t byte, std::vector<InputEvent>& out) {
  const uint8_t scan = alt_scan_code(byte & 0x7F);
  if (scan != 0) out.push_back(InputEvent::extended(scan));
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, double now_ms) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
}

std::optional<double> InputDecoder::settle_deadline_ms() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + escape_timeout_ms_;
}

std::vector<InputEvent> InputDecoder::take(double now_ms) {
  std::vector<InputEvent> out;
  const bool timed_out = now_ms - last_byte_ms_ >= escape_timeout_ms_;
  skip_overlong_rest();
  while (!pending_.empty()) {
    const uint8_t byte = static_cast<uint8_t>(pending_[0]);
    size_t length = 1;
    Match match = Match::Complete;
    if (byte == kEsc) {
      match = decode_escape(length, out);
    } else if (byte >= 0x80) {
      match = decode_high_byte(length, out);
    } else if (byte == 10 || byte == 13) {
      out.push_back(InputEvent::character(13));
    } else if (byte == 127) {
      out.push_back(InputEvent::character(8));
    } else if (byte != 0) {
      out.push_back(InputEvent::character(byte));
    }
    if (match == Match::Overlong) {
      const bool intermediates = pending_.find_first_of(" !\"#$%&'()*+,-./", 2) != std::string::npos;
      skipping_ = intermediates ? Skipping::kIntermediates : Skipping::kParameters;
      pending_.clear();
      break;
    }
    if (match == Match::Incomplete) {
      if (!timed_out) break;
      // Nothing more came: a lone Esc (Alt-O when an O followed it), or a
      // broken character.
      length = 1;
      if (byte == kEsc && pending_ == "\x1bO") {
        out.push_back(InputEvent::extended(alt_scan_code('O')));
        length = 2;
      } else if (byte == kEsc) {
        out.push_back(InputEvent::character(27));
      } else {
        meta_key(byte, out);
      }
    }
    pending_.erase(0, length);
  }
  return out;
}

InputDecoder::Match InputDecoder::decode_escape(size_t& length, std::vector<InputEvent>& out) const {
  if (pending_.size() < 2) return Match::Incomplete;
  const uint8_t next = static_cast<uint8_t>(pending_[1]);
  if (next == '[') return decode_csi(length, out);
  if (next == 'O') return decode_ss3(length, out);
  length = 1;
  if (next == 127 || next == 8) {
    out.push_back(InputEvent::extended(kAltBackspace));
    length = 2;
  } else if (const uint8_t scan = alt_scan_code(next); scan != 0) {
    out.push_back(InputEvent::extended(scan));
    length = 2;
  } else {
    out.push_back(InputEvent::character(27));  // the next byte is a key of its own
  }
  return Match::Complete;
}

InputDecoder::Match InputDecoder::decode_csi(size_t& length, std::vector<InputEvent>& out) const {
  const std::string_view p = pending_;
  if (p.size() < 3) return Match::Incomplete;
  if (p[2] == 'M') {  // mouse report: button, column, row as bytes + 32
    if (p.size() < 6) return Match::Incomplete;
    length = 6;
    const auto at = [&](size_t i) { return static_cast<uint8_t>(p[i]) - 32; };
    if (auto event = mouse_event(at(3), false, at(4), at(5))) out.push_back(*event);
    return Match::Complete;
  }
  if (p[2] == '[') {  // console function keys F1..F5: ESC [ [ A..E
    if (p.size() < 4) return Match::Incomplete;
    length = 4;
    if (p[3] >= 'A' && p[3] <= 'E') out.push_back(function_key(p[3] - 'A' + 1, 1));
    return Match::Complete;
  }
  size_t i = 2;
  while (i < p.size() && p[i] >= 0x30 && p[i] <= 0x3F) ++i;  // parameters
  if (i < kLongestSequence && is_shift_dollar(p, i)) {
    length = i + 1;
    if (auto event = tilde_key(leading_number(p.substr(2)), 2)) out.push_back(*event);
    return Match::Complete;
  }
  while (i < p.size() && p[i] >= 0x20 && p[i] <= 0x2F) ++i;  // intermediates
  if (i >= p.size()) return p.size() < kLongestSequence ? Match::Incomplete : Match::Overlong;
  const char final = p[i];
  length = i + 1;
  if (final < 0x40 || final > 0x7E) {  // not a sequence: drop what was read of it
    length = i;
    return Match::Complete;
  }
  if (i >= kLongestSequence) return Match::Complete;  // overlong: dropped with its final byte
  if (p[2] == '<') {                                  // SGR mouse report: ESC [ < button ; column ; row M|m
    const std::vector<int> v = parameters(p.substr(3, i - 3));
    if ((final == 'M' || final == 'm') && v.size() == 3)
      if (auto event = mouse_event(v[0], final == 'm', v[1], v[2])) out.push_back(*event);
    return Match::Complete;
  }
  const std::vector<int> v = parameters(p.substr(2, i - 2));
  const int first = v.empty() ? 0 : v[0];
  const int modifier = v.size() > 1 ? v[1] : 1;
  std::optional<InputEvent> event;
  if (final == '~' && first == 27 && v.size() == 3) {
    event = coded_key(v[2], modifier);
  } else if (final == '~') {
    event = tilde_key(first, modifier);
  } else if (final == 'u') {
    event = coded_key(first, modifier);
  } else if (final == 'O' && i == 2) {
    event = InputEvent::focus_out();
  } else {
    event = letter_key(final, modifier);
  }
  if (event) out.push_back(*event);
  return Match::Complete;
}

// Drops what is left of an overlong sequence as its parser would read it:
// parameter bytes, intermediate bytes, then its final byte; any other byte
// ends it and is kept.
void InputDecoder::skip_overlong_rest() {
  size_t i = 0;
  while (skipping_ != Skipping::kNone && i < pending_.size()) {
    const uint8_t byte = static_cast<uint8_t>(pending_[i]);
    if (byte >= 0x30 && byte <= 0x3F && skipping_ == Skipping::kParameters) {
      ++i;
    } else if (byte >= 0x20 && byte <= 0x2F) {
      skipping_ = Skipping::kIntermediates;
      ++i;
    } else {
      if (byte >= 0x40 && byte <= 0x7E) ++i;
      skipping_ = Skipping::kNone;
    }
  }
  pending_.erase(0, i);
}

InputDecoder::Match InputDecoder::decode_ss3(size_t& length, std::vector<InputEvent>& out) const {
  const std::string_view p = pending_;
  size_t i = 2;
  while (i < p.size() && p[i] >= '0' && p[i] <= '9') ++i;  // a modifier, as in ESC O 2 P
  if (i >= p.size()) return Match::Incomplete;
  const char final = p[i];
  // No key sequence holds a control byte or one above ASCII: ESC O was
  // Alt-O, and what follows (an Esc that begins a mouse report, a UTF-8
  // character) comes as keys of its own.
  if (is_control(static_cast<uint8_t>(final)) || static_cast<uint8_t>(final) >= 0x80) {
    out.push_back(InputEvent::extended(alt_scan_code('O')));
    length = 2;
    return Match::Complete;
  }
  const int modifier = i > 2 ? leading_number(p.substr(2, i - 2)) : 1;
  length = i + 1;
  std::optional<InputEvent> event = letter_key(final, modifier);
  if (!event) event = keypad_key(final);
  if (event) out.push_back(*event);
  return Match::Complete;
}

InputDecoder::Match InputDecoder::decode_high_byte(size_t& length, std::vector<InputEvent>& out) const {
  const uint8_t lead = static_cast<uint8_t>(pending_[0]);
  size_t size = 0;
  if (lead >= 0xC2 && lead <= 0xDF) size = 2;
  if (lead >= 0xE0 && lead <= 0xEF) size = 3;
  if (lead >= 0xF0 && lead <= 0xF4) size = 4;
  for (size_t i = 1; i < size; ++i) {
    if (i >= pending_.size()) return Match::Incomplete;
    if (!is_continuation(static_cast<uint8_t>(pending_[i]))) size = 0;
  }
  if (size == 0) {  // not UTF-8: a key with the meta bit
    meta_key(lead, out);
    length = 1;
    return Match::Complete;
  }
  char32_t ch = lead & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) ch = (ch << 6) | (static_cast<uint8_t>(pending_[i]) & 0x3F);
  length = size;
  if (const int code = unicode_to_cp437(ch); code >= 0)
    out.push_back(InputEvent::character(static_cast<uint8_t>(code)));
  return Match::Complete;
}

}  // namespace host
