// Player and timing calibration variables.
#pragma once
#include <cstdint>

#include "song/offset_array.h"

struct PlayerState {
  uint8_t PG = 0;  // arrangement entry being played
  OffsetArray<uint8_t, 1, 16> NUOTTINU;
  OffsetArray<uint8_t, 1, 16> X3;
  OffsetArray<uint8_t, 1, 16> LAST;
  uint8_t VAPAA = 0;  // stop flag

  int16_t VIIVE = 10;  // calibrated delay, carried from one calibration to the next
  int16_t LASKURI0 = 0;
  int16_t VIVE = 0;  // row delay offset
};
