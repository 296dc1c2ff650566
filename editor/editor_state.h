// Mouse state and the editing screens' own variables.
#pragma once
#include <cstdint>

struct EditorState {
  int16_t HX = 0;  // mouse x, pixels
  int16_t HY = 0;  // mouse y, pixels
  int16_t N1 = 0;  // left button
  int16_t N2 = 0;  // right button
  int16_t Y2 = 0;  // screen line of the drawing pass
  uint8_t CO = 0;  // page line of the drawing pass
  uint8_t AB = 0;  // voice editor cursor slot 1..11
};
