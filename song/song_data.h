// The song layer: the program-wide song data and shared scalars (their
// reset NOLLAUS lies in the player layer, as it calibrates and reloads the
// sounds) and the note codec.
#pragma once
#include "console/console_layer.h"
#include "song/song_bytes.h"
#include "song/song_state.h"

class SongData : public ConsoleLayer, public SongState {
 public:
  using ConsoleLayer::ConsoleLayer;

  const std::string& song_name() const { return NAME; }  // the song's name, for a window's title

  // --- note codec (song/note_codec.cpp) ---
  void INVERT();  // INVERT: the note text NUOTTIIN to the note byte NUOTTIOUT, in 8-bit arithmetic
  void MUUTOS();  // MUUTOS: the note byte NUOTTINUM to its three-character text NUOTTIASC
};
