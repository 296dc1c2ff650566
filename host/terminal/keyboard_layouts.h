// The keyboards a terminal's characters may come from. A terminal sends
// characters only; for note entry, which reads the octave digit and "#" by
// the key's place, the characters that a layout's top row types without
// Shift, and the one its Shift-3 types, are given back their key.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "pc/keyboard.h"

namespace host {

struct KeyboardLayout {
  const char* name;
  // Code page 437 codes the keys "1".."9", "0" type without Shift; 0 where
  // the key types its digit, as on a US keyboard.
  uint8_t top_row[10];
  // What Shift-3 (where a US keyboard has "#") types; 0 when it is "#" or
  // a digit.
  uint8_t shift_3;
};

// The layout of that name (us, uk, fr, be, de, ch, it, es, dvorak).
const KeyboardLayout* find_keyboard_layout(const std::string& name);
// The names, as "us|uk|fr|...".
std::string keyboard_layout_names();
// Where a character typed on the layout lies, when it is one of those that
// note entry reads by place; none for every other character.
pc::KeyPlace place_on_layout(const KeyboardLayout& layout, uint8_t ch);

}  // namespace host
