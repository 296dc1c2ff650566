// Note codec: note texts to note bytes and back.
#include <array>

#include "song/note_names.h"
#include "song/song_bytes.h"
#include "song/song_data.h"

namespace {

using song_byte::kNoteNames;
using song_byte::NoteName;

char cell(const std::string& text, size_t n) { return text.size() >= n ? text[n - 1] : ' '; }

}  // namespace

// INVERT: the note text in NUOTTIIN (letter, accidental, octave digit) to
// the note byte NUOTTIOUT; all arithmetic in 8 bits.
void SongData::INVERT() {
  TP = static_cast<uint8_t>(OCTAVE * 12);
  const char octave = cell(NUOTTIIN, 3);
  if (octave >= '0' && octave <= '9') TP = static_cast<uint8_t>(12 * (octave - '0'));
  if (cell(NUOTTIIN, 2) == '#') TP = static_cast<uint8_t>(TP + 1);
  uint8_t result = TP;
  switch (cell(NUOTTIIN, 1)) {
    case 'C':
      result = static_cast<uint8_t>(TP + 24);
      break;
    case 'D':
      result = static_cast<uint8_t>(TP + 26);
      break;
    case 'E':
      result = static_cast<uint8_t>(TP + 28);
      break;
    case 'F':
      result = static_cast<uint8_t>(TP + 29);
      break;
    case 'G':
      result = static_cast<uint8_t>(TP + 31);
      break;
    case 'A':
      result = static_cast<uint8_t>(TP + 33);
      break;
    case 'B':
      result = static_cast<uint8_t>(TP + 35);
      break;
    case '.':
      result = song_byte::kContinue;
      break;
    case ' ':
      result = song_byte::kNoteOff;
      break;
    default:
      break;
  }
  NUOTTIOUT = result;
}

// MUUTOS: the note byte NUOTTINUM to its three-character text NUOTTIASC.
void SongData::MUUTOS() {
  const uint8_t v = NUOTTINUM;
  if (v >= song_byte::kLowestNote && v <= song_byte::kHighestNote) {
    const NoteName name = kNoteNames[(v - 24) % 12];
    NUOTTIASC = {name.letter, name.accidental, static_cast<char>('0' + (v - 24) / 12)};
  } else if (v == song_byte::kNoteOff) {
    NUOTTIASC = " - ";
  } else if (v == song_byte::kContinue) {
    NUOTTIASC = {' ', char(14), ' '};
  } else {
    NUOTTIASC = "   ";
  }
}
