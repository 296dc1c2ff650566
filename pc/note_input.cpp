#include "pc/note_input.h"

#include <utility>

namespace pc {

std::string note_keys(int note) {
  if (note < NoteInput::kLowestNote || note > NoteInput::kHighestNote) return {};
  static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int above_c0 = note - NoteInput::kLowestNote;
  return std::string(kNames[above_c0 % 12]) + static_cast<char>('0' + above_c0 / 12);
}

bool NoteInput::type_note(KeyboardBuffer& keyboard, int note) const {
  if (!open_) return false;
  const std::string keys = note_keys(note);
  if (keys.empty() || keyboard.room() < keys.size()) return false;
  for (char key : keys) keyboard.push_char(static_cast<uint8_t>(key));
  return true;
}

void NoteInput::set_jamming(bool jamming) {
  jamming_ = jamming;
  if (!jamming) played_.clear();
}

bool NoteInput::play(uint8_t note, bool on) {
  if (!jamming_ || note > 127 || played_.size() >= kMostWaiting) return false;
  played_.push_back({note, on});
  return true;
}

std::deque<NoteInput::Played> NoteInput::take_played() { return std::exchange(played_, {}); }

}  // namespace pc
