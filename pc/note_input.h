// Notes from a MIDI keyboard, typed into the keyboard buffer. The program
// opens the gate while its pattern editor waits for a key; a note that
// arrives with the gate shut is dropped, never kept for later. An open gate
// turns a note number into the keys of its note text (letter, "#" for a
// sharp, octave digit), so the program enters it as if it had been typed.
//
// While a song plays live, the keyboard is played along instead: its
// note-ons and note-offs wait here, as they came, for the player to sound
// them (a delay the player waits in ends early when one arrives).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "pc/keyboard.h"

namespace pc {

class NoteInput {
 public:
  // The lowest and highest note a note text can name: C of octave 0 and
  // C of octave 8.
  static constexpr int kLowestNote = 24;
  static constexpr int kHighestNote = 120;

  void set_open(bool open) { open_ = open; }
  bool open() const { return open_; }

  // Types the note's keys if the gate is open, the note has a note text and
  // the buffer has room for all of its keys; false when the note is dropped.
  bool type_note(KeyboardBuffer& keyboard, int note) const;

  struct Played {
    uint8_t note = 0;
    bool on = true;  // a note-on; false: its note-off
  };
  // The player takes the keyboard's notes as played (while it plays live).
  void set_jamming(bool jamming);
  bool jamming() const { return jamming_; }
  // A note played while jamming; dropped otherwise, and when too many wait.
  bool play(uint8_t note, bool on);
  bool played_waiting() const { return !played_.empty(); }
  std::deque<Played> take_played();

 private:
  static constexpr size_t kMostWaiting = 256;
  bool open_ = false;
  bool jamming_ = false;
  std::deque<Played> played_;
};

// The keys that type a note: "C3", "C#3", ...; empty outside 24..120.
std::string note_keys(int note);

}  // namespace pc
