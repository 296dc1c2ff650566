// The byte values of the song data: note bytes in the tracks' cells, the
// row command and the arrangement's markers.
#pragma once
#include <cstdint>

namespace song_byte {
// Note cells (columns 1..16 of a song row). A note is 24 + 12 x octave +
// semitone, from C of octave 0 to C of octave 8; it is the MIDI note too.
constexpr uint8_t kLowestNote = 24;
constexpr uint8_t kHighestNote = 120;
constexpr uint8_t kNoteOff = 254;
constexpr uint8_t kContinue = 255;  // the note sounds on
// Row command (column 17), with the table number in column 18.
constexpr uint8_t kTableChange = 1;
constexpr uint8_t kNoCommand = 254;
// An untouched cell of a song row, any column.
constexpr uint8_t kEmpty = 254;

// Arrangement entries: a page 1..125, or a marker.
constexpr int8_t kEnd = 0;
constexpr int8_t kRepeat = 126;  // RPT: from entry 1 again
constexpr int8_t kLastPage = 125;
constexpr int kStopEntry = 250;  // the player's stop entry

// The highest table number; a table change naming a higher one is ignored.
constexpr uint8_t kLastTable = 100;
}  // namespace song_byte
