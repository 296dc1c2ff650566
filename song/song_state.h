// The song data and the shared scalars every screen reads and writes: the
// variables of the song layer (song/song_data.h), a block of its own so the
// song file image and its tools can hold one without a program.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "song/offset_array.h"

using SongRow = OffsetArray<uint8_t, 0, 20>;

struct SongState {
  // Song rows: row (page - 1) * 16 + line; columns 1..16 the tracks' note
  // bytes, 17 the row command (1 table change, 254 none), 18 the table.
  OffsetArray<SongRow, -1, 2000> N;
  // Arrangement: 1..125 page, 126 RPT, 0 END; entry 250 is the stop entry.
  OffsetArray<int8_t, -8, 251> PALET;
  // Tables [0..100][0..16][1..2]: slots 1..9 sound numbers, slot 10 speed.
  std::array<std::array<OffsetArray<uint8_t, 1, 2>, 17>, 101> MUTOS{};
  // Track routing: 1..16 MIDI channel, 17..25 FM channel 1..9, 26..38 silent.
  OffsetArray<uint8_t, 1, 16> KAMA;
  OffsetArray<uint8_t, 0, 16> ONOFF;  // track switches, 1 = on
  // MIDI instruments of channels 1..16: a General MIDI program 1..128 (on a
  // drum channel its drum kit), 0 for none, which sends nothing; and 1 for a
  // channel besides 10 that plays drums. The song file carries them in a
  // block after its fields, written only when one is set.
  OffsetArray<uint8_t, 1, 16> midi_program;
  OffsetArray<uint8_t, 1, 16> midi_drums;

  int16_t SIVU = 0;         // editor page 1..125
  int16_t Y1 = 0;           // cursor line 0..15
  uint8_t X1 = 0;           // cursor track 1..16
  uint8_t SPEED = 0;        // row speed: a row lasts 256 - SPEED + VIVE ms
  uint8_t OCTAVE = 0;       // octave of a note text typed without its digit
  uint8_t TABLE = 0;        // current table: the table editor's, the last table change played
  uint8_t LOPPU = 0;        // page count of the song file
  std::string NAME;         // song name, the song file's name
  uint8_t CH = 0;           // last key code
  uint8_t VA = 0;           // editor loop flag; end mark of some screens
  uint8_t HVA = 0;          // 1 while the editor's pass reads a key; 0 after a click was handled instead
  uint8_t DAY = 0;          // 1 when the editor's track header (the switches) is to be redrawn
  uint8_t VALT = 0;         // 1 while the start-up screen is up: the calibration writes its lines there
  uint8_t PLAYLASKURI = 0;  // the player's run counter: PLAY starts playing only when it turns 1
  uint8_t G = 0;            // sound number: the one VAIHDASOUNDI loads, the picker's top position
  uint8_t X6 = 0;           // FM channel 1..9 of the sound procedures and the table editor
  uint8_t VK = 0;           // 0 while the table editor has still to draw its frame
  uint8_t DRUMS = 0;        // the byte a voice load writes to register 0xBD (rhythm mode and depths)

  // Work variables shared by many operations; they carry nothing from one
  // screen to the next, except X.
  uint8_t X = 0;         // the track of the note-on and note-off procedures
  int16_t Y = 0;         // a loop counter (the calibration's passes)
  int16_t COUNTER1 = 0;  // the song row being played or drawn; the arrangement's scroll position
  int16_t COUNTER2 = 0;  // a loop counter (the arrangement's list lines)

  // Note codec input and output.
  std::string NUOTTIIN;           // note text to convert
  uint8_t NUOTTIOUT = 0;          // its note byte
  uint8_t NUOTTINUM = 0;          // note byte to show, or to play
  std::string NUOTTIASC = "   ";  // its three-character text
  uint8_t TP = 0;                 // 12 x the octave, plus 1 for a sharp, while converting
};
