// General MIDI: the names of the 128 programs of the standard sound set and
// of the drum kits commonly found on its program numbers.
#pragma once

namespace general_midi {

// The name of program 1..128 ("Acoustic Grand Piano"), or "" outside them.
const char* program_name(int program);
// The name of drum kit 1..128: "Standard Kit", "Room Kit", ..., or "Drum
// Kit" for a number that has no kit of its own name.
const char* drum_kit_name(int kit);

}  // namespace general_midi
