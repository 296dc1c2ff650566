// FM driver, MIDI and sound library variables: those of the sound layer
// (sound/sound_driver.h), a block of their own so the song file image can
// hold the voices without a program.
#pragma once
#include <array>
#include <cstdint>

#include "song/offset_array.h"

using VoiceRegisters = OffsetArray<uint8_t, 1, 20>;
using LibrarySound = OffsetArray<uint8_t, 1, 52>;

struct SoundState {
  // Voice registers of FM channels 1..9, slots 1..11 in SBI order.
  std::array<VoiceRegisters, 10> XB{};
  uint8_t DB = 0;                           // FM channel addressed by DELLAAFM and the test notes
  uint8_t OFS = 0;                          // operator offset of DB: 0, 5 or 10
  uint8_t BEMR = 0;                         // block (octave) of the FM note being computed, 0..9
  uint8_t HH = 0;                           // block bits of the FM note for 0xB0 (key-on HH + 33, key-off HH + 1)
  uint8_t LF = 0;                           // low frequency byte of the FM note for 0xA0
  int32_t TIKU = 0;                         // counter of the busy waits W and J
  uint8_t NUOT = 0;                         // MIDI note-on note
  uint8_t X2 = 0;                           // MIDI note-off note
  std::array<LibrarySound, 256> LIBRARY{};  // voice in bytes 37..47
  // The sound card's DSP did not answer its reset or stayed busy: MIDI
  // sends skip it from then on (the user was told once).
  bool dsp_missing = false;
  bool dsp_missing_told = false;
};
