// Code page 437, the PC's character set, in Unicode: what each of the 256
// character codes looks like on the screen.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// The glyph of a character code (code 0 is a blank).
char32_t cp437_to_unicode(uint8_t code);
// The code whose glyph is ch; -1 when code page 437 has none. ASCII maps
// to itself.
int unicode_to_cp437(char32_t ch);
// A code point as UTF-8.
std::string utf8(char32_t ch);

}  // namespace host
