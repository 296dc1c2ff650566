// Keys pressed in the window as the PC's keyboard gives them: a character,
// or 0 and a scan code. Keys that type a character come as the window's
// text input (so the keyboard layout, Shift and Caps Lock apply); the
// others are mapped here from the key and its modifiers.
#pragma once
#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "host/front_end.h"

namespace host {

// Whether a key press is one with Alt. SDL reports AltGr as right Alt, so
// a right Alt press whose text (UTF-8, empty if none) is another character
// than the key's own is AltGr: the layout's character, not Alt.
bool alt_held(SDL_Keycode key, uint16_t mod, std::string_view text);
// The PC key of a key press that typed text (as for alt_held); none when
// the key comes as text or means nothing to the PC. mod is SDL's modifier
// state (KMOD_...).
std::optional<InputEvent> pc_key_of(SDL_Keycode key, uint16_t mod, std::string_view text = {});
// The PC scan code of the key at that place of the keyboard, for the keys
// whose place note entry reads (the top row's digits); 0 for the others.
uint8_t pc_scan_of(SDL_Scancode place);
// Characters of the window's text input (UTF-8) as code page 437 keys;
// characters the code page lacks are dropped.
std::vector<InputEvent> pc_keys_of_text(const char* utf8);

}  // namespace host
