// The letter and accidental of each semitone of a note text (the
// accidental of a natural note is a blank): semitone 0 is C, 1 C#, ... 11 B.
#pragma once
#include <array>

namespace song_byte {

struct NoteName {
  char letter;
  char accidental;
};

constexpr std::array<NoteName, 12> kNoteNames = {{{'C', ' '},
                                                  {'C', '#'},
                                                  {'D', ' '},
                                                  {'D', '#'},
                                                  {'E', ' '},
                                                  {'F', ' '},
                                                  {'F', '#'},
                                                  {'G', ' '},
                                                  {'G', '#'},
                                                  {'A', ' '},
                                                  {'A', '#'},
                                                  {'B', ' '}}};

}  // namespace song_byte
