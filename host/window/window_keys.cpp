#include "host/window/window_keys.h"

#include "console/keys.h"
#include "host/terminal/terminal_cp437.h"

namespace host {

namespace {

constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kAltBackspace = 14;
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kAltF1 = 104;
constexpr uint8_t kF11 = 133;
constexpr uint8_t kCtrlLeft = 115, kCtrlRight = 116, kCtrlEnd = 117, kCtrlPgDn = 118, kCtrlHome = 119, kCtrlPgUp = 132;

// F1..F10 by modifier; F11 and F12 have codes of their own (133..140).
uint8_t function_key_scan(int number, bool shift, bool ctrl, bool alt) {
  const int index = number - 1;
  if (number >= 11) return static_cast<uint8_t>(kF11 + (number - 11) + (alt ? 6 : ctrl ? 4 : shift ? 2 : 0));
  if (alt) return static_cast<uint8_t>(kAltF1 + index);
  if (ctrl) return static_cast<uint8_t>(kCtrlF1 + index);
  if (shift) return static_cast<uint8_t>(key::kShiftF1 + index);
  return static_cast<uint8_t>(key::kF1 + index);
}

// The movement keys, on their own block or on the keypad with Num Lock off.
std::optional<uint8_t> movement_scan(SDL_Keycode key, bool ctrl, bool num_lock) {
  const bool keypad = key >= SDLK_KP_1 && key <= SDLK_KP_PERIOD;
  if (keypad && num_lock) return std::nullopt;  // digits, typed as text
  switch (key) {
    case SDLK_UP:
    case SDLK_KP_8:
      return key::kUp;
    case SDLK_DOWN:
    case SDLK_KP_2:
      return key::kDown;
    case SDLK_LEFT:
    case SDLK_KP_4:
      return ctrl ? kCtrlLeft : key::kLeft;
    case SDLK_RIGHT:
    case SDLK_KP_6:
      return ctrl ? kCtrlRight : key::kRight;
    case SDLK_HOME:
    case SDLK_KP_7:
      return ctrl ? kCtrlHome : key::kHome;
    case SDLK_END:
    case SDLK_KP_1:
      return ctrl ? kCtrlEnd : key::kEnd;
    case SDLK_PAGEUP:
    case SDLK_KP_9:
      return ctrl ? kCtrlPgUp : key::kPgUp;
    case SDLK_PAGEDOWN:
    case SDLK_KP_3:
      return ctrl ? kCtrlPgDn : key::kPgDn;
    case SDLK_INSERT:
    case SDLK_KP_0:
      return key::kInsert;
    case SDLK_DELETE:
    case SDLK_KP_PERIOD:
      return key::kDelete;
    default:
      return std::nullopt;
  }
}

// The text is what the key types by itself, in either case (Alt leaves it
// as it is on a layout without AltGr).
bool is_own_text(SDL_Keycode key, std::string_view text) {
  return text.size() == 1 && key < 128 && SDL_tolower(static_cast<unsigned char>(text[0])) == key;
}

}  // namespace

bool alt_held(SDL_Keycode key, uint16_t mod, std::string_view text) {
  if (mod & KMOD_MODE) return false;
  if (mod & KMOD_LALT) return true;
  return (mod & KMOD_RALT) && (text.empty() || is_own_text(key, text));
}

std::optional<InputEvent> pc_key_of(SDL_Keycode key, uint16_t mod, std::string_view text) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = alt_held(key, mod, text);
  if (key >= SDLK_F1 && key <= SDLK_F10)
    return InputEvent::extended(function_key_scan(key - SDLK_F1 + 1, shift, ctrl, alt));
  if (key == SDLK_F11 || key == SDLK_F12)
    return InputEvent::extended(function_key_scan(key == SDLK_F11 ? 11 : 12, shift, ctrl, alt));
  if (const auto scan = movement_scan(key, ctrl, (mod & KMOD_NUM) != 0)) return InputEvent::extended(*scan);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return InputEvent::character(key::kEnter);
    case SDLK_ESCAPE:
      return InputEvent::character(key::kEsc);
    case SDLK_BACKSPACE:
      return alt ? InputEvent::extended(kAltBackspace) : InputEvent::character(key::kBackspace);
    case SDLK_TAB:
      return shift ? InputEvent::extended(kShiftTab) : InputEvent::character(9);
    default:
      break;
  }
  // Alt with a letter or digit: its scan code alone, as the PC's BIOS gives
  // it.
  if (alt && key < 128) {
    const uint8_t scan = alt_scan_code(static_cast<uint8_t>(key));
    if (scan != 0) return InputEvent::extended(scan);
    return std::nullopt;
  }
  // Ctrl with a letter: the control characters 1..26.
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z)
    return InputEvent::character(static_cast<uint8_t>(key - SDLK_a + 1));
  return std::nullopt;
}

uint8_t pc_scan_of(SDL_Scancode place) {
  if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_0)
    return static_cast<uint8_t>(pc::kTopRowFirstScan + (place - SDL_SCANCODE_1));
  return 0;
}

std::vector<InputEvent> pc_keys_of_text(const char* utf8) {
  std::vector<InputEvent> keys;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p != 0) {
    const unsigned char lead = *p;
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
    int i = 1;
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) ch = ch << 6 | (p[i] & 0x3F);
    p += i;
    const int code = unicode_to_cp437(ch);
    if (code > 0) keys.push_back(InputEvent::character(static_cast<uint8_t>(code)));
  }
  return keys;
}

}  // namespace host
