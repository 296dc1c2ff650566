// The reset of the song and the shared variables.
#include "player/player.h"
#include "song/song_bytes.h"

// NOLLAUS: resets the song and the shared variables, calibrates the row
// delay, resets the DSP and reloads the sound library.
void Player::NOLLAUS() {
  LOPPU = 125;
  CALIBRATE();
  for (int r = 0; r <= 2000; ++r)
    for (int i = 1; i <= 20; ++i) N[r][i] = song_byte::kEmpty;
  PALET[song_byte::kStopEntry] = song_byte::kLastPage;
  for (int t = 1; t <= 16; ++t) KAMA[t] = static_cast<uint8_t>(t);
  for (int t = 1; t <= 9; ++t) KAMA[t] = static_cast<uint8_t>(t + 16);
  for (auto& sound : LIBRARY) sound.fill(32);
  DRUMS = 0;
  VK = 0;
  G = 1;
  X6 = 1;
  TABLE = 1;
  for (int k = 1; k <= 249; ++k) PALET[k] = static_cast<int8_t>(k < 125 ? k : 125);
  for (int t = 0; t <= 100; ++t) {
    for (int h = 1; h <= 9; ++h) MUTOS[t][h][1] = 0;
    MUTOS[t][10][1] = 40;
  }
  SIVU = 1;
  PLAYLASKURI = 0;
  A = 0;  // the delete command detects the mouse again
  VA = 0;
  X1 = 1;
  Y1 = 0;
  SPEED = 80;
  OCTAVE = 4;
  NAME = "Temp";
  for (auto& voice : XB) voice.fill(0);
  DSPRESET();
  for (auto& name : DIRRI) name.clear();
  for (int t = 1; t <= 16; ++t) ONOFF[t] = 1;
  midi_program.fill(0);
  midi_drums.fill(0);
  LATAASOUNDI();
  mark_song_clean();
}
