// File names and file contents for sounds added to the sound folder.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "formats/instrument_bank.h"

namespace exchange {

// A plain DOS name for an instrument's sound files: the letters and digits
// of its name in upper case, cut to eight; "SOUND" when it has none; not a
// device name; and, when that name is among `taken` (upper case), numbered
// 2, 3, ... in its last characters.
std::string sound_file_name(const std::string& instrument_name, const std::set<std::string>& taken);

// A sound file in SBI layout: "SBI" 0x1A, the name in 32 bytes, the eleven
// voice bytes and five bytes of padding (52 bytes).
std::vector<uint8_t> sbi_file(const std::string& name, const Voice& voice);

}  // namespace exchange
