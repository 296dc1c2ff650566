// The song data and the shared scalars every screen reads and writes.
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

  int16_t SIVU = 0;  // editor page 1..125
  int16_t Y1 = 0;    // cursor line 0..15
  uint8_t X1 = 0;    // cursor track 1..16
  uint8_t SPEED = 0;
  uint8_t OCTAVE = 0;
  uint8_t TABLE = 0;
  uint8_t LOPPU = 0;  // page count of the song file
  std::string NAME;
  uint8_t CH = 0;  // last key code
  uint8_t VA = 0;  // editor loop flag; end mark of some screens
  uint8_t HVA = 0;
  uint8_t DAY = 0;
  uint8_t VALT = 0;
  uint8_t A = 0;  // mouse in use
  uint8_t PLAYLASKURI = 0;
  uint8_t G = 0;
  uint8_t X6 = 0;
  uint8_t VK = 0;
  uint8_t DRUMS = 0;

  // Work variables shared by many operations.
  uint8_t X = 0;
  int16_t Y = 0;
  int16_t COUNTER1 = 0;
  int16_t COUNTER2 = 0;

  // Note codec input and output.
  std::string NUOTTIIN;
  uint8_t NUOTTIOUT = 0;
  uint8_t NUOTTINUM = 0;
  std::string NUOTTIASC = "   ";
  uint8_t TP = 0;
};
