// FM synthesizer driver: the only code that writes the OPL2 ports.
#include <cmath>

#include "sound/sound_driver.h"

namespace {

constexpr uint16_t kFmIndex = 0x388;
constexpr uint16_t kFmData = 0x389;

// Operator registers of voice slots 1..10 for channel 1 (modulator, then
// carrier at +3):
//   0x20 AM 7, vibrato 6, sustaining envelope 5, KSR 4, multiple 0-3
//   0x40 key scale level 6-7, output level 0-5
//   0x60 attack rate 4-7, decay rate 0-3
//   0x80 sustain level 4-7, release rate 0-3
//   0xE0 wave select 0-1
constexpr uint8_t kSlotRegisters[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
constexpr uint8_t kFeedbackConnection = 0xC0;  // + channel: feedback 1-3, connection 0
constexpr uint8_t kRhythm = 0xBD;              // depth bits 6-7, rhythm mode 5, drums 0-4
constexpr uint8_t kFrequencyLow = 0xA0;        // + channel: frequency number bits 0-7
constexpr uint8_t kKeyBlock = 0xB0;            // + channel: key-on 5, block 2-4, frequency bits 8-9

// Low frequency byte of each semitone; the frequency number is 256 + it.
constexpr uint8_t kSemitoneLow[12] = {0, 15, 32, 48, 66, 86, 106, 128, 150, 175, 200, 228};

constexpr uint8_t kTopBlock = 7;
constexpr int kMaxFrequencyNumber = 1023;

// The chip's sample rate, its clock over 72: a frequency number F in block
// B sounds at F x rate / 2^(20 - B) Hz.
constexpr double kChipRateHz = 3579545.0 / 72.0;
constexpr double kConcertA4Hz = 440.0;
constexpr int kMidiA4 = 69;

}  // namespace

// W: the long busy wait after a data write that keys a note.
void SoundDriver::W() {
  TIKU = 0;
  while (TIKU != 100) TIKU = TIKU + 1;
}

// J: the short busy wait between the writes of a voice load.
void SoundDriver::J() {
  TIKU = 1;
  while (TIKU != 5) TIKU = TIKU + 1;
}

// DELLAAFM: loads the voice XB[DB] into FM channel DB, then writes 0xBD.
void SoundDriver::DELLAAFM() {
  for (int k = 1; k <= 10; ++k) {
    pc.out(kFmIndex, static_cast<uint8_t>(kSlotRegisters[k - 1] + DB - 1 + OFS));
    J();
    pc.out(kFmData, XB[DB][k]);
    J();
  }
  pc.out(kFmIndex, static_cast<uint8_t>(kFeedbackConnection + DB - 1));
  J();
  pc.out(kFmData, XB[DB][11]);
  J();
  pc.out(kFmIndex, kRhythm);
  J();
  pc.out(kFmData, DRUMS);
}

// FMOUT: block HH and low frequency byte LF of note byte NUOTTINUM.
void SoundDriver::FMOUT() {
  const uint8_t note = NUOTTINUM;
  if (note >= 24 && note <= 119) BEMR = static_cast<uint8_t>((note - 12) / 12);
  if (note == 120) BEMR = 9;
  HH = static_cast<uint8_t>(BEMR * 4);
  LF = static_cast<uint8_t>(note - 12 * BEMR - 12);
  if (LF <= 11) LF = kSemitoneLow[LF];
  // A byte outside the notes keeps the block before it, which may be 8 or 9.
  if (BEMR >= 8) fold_into_top_block();
  if (options.fm_concert_tuning && note >= 24 && note <= 120) tune_to_concert_pitch();
}

// The note byte's equal-tempered pitch, as a MIDI note of that number
// sounds: the lowest block whose frequency numbers reach it, for the finest
// steps. Notes above the chip's highest pitch (block 7, number 1023, about
// 6.2 kHz) stay there. HH is chosen as for the top blocks, so that HH + 33
// and HH + 1 carry block, high frequency bits and key bit.
void SoundDriver::tune_to_concert_pitch() {
  const double pitch_hz = kConcertA4Hz * std::pow(2.0, (NUOTTINUM - kMidiA4) / 12.0);
  int block = 0;
  long number = 0;
  for (; block <= kTopBlock; ++block) {
    number = std::lround(pitch_hz * std::ldexp(1.0, 20 - block) / kChipRateHz);
    if (number <= kMaxFrequencyNumber) break;
  }
  if (block > kTopBlock) {
    block = kTopBlock;
    number = kMaxFrequencyNumber;
  }
  LF = static_cast<uint8_t>(number & 0xFF);
  HH = static_cast<uint8_t>((block << 2) + (number >> 8) - 1);
}

// Blocks 8 and 9 do not fit the three block bits of 0xB0: the note is
// played in block 7 with its frequency number doubled (quadrupled for
// block 9, at most 1023). HH is chosen so that the key-on byte HH + 33 and
// the key-off byte HH + 1 carry block 7, the two high frequency bits and
// the right key bit.
void SoundDriver::fold_into_top_block() {
  int number = (256 + LF) << (BEMR - kTopBlock);
  if (number > kMaxFrequencyNumber) number = kMaxFrequencyNumber;
  const int high_bits = number >> 8;
  LF = static_cast<uint8_t>(number & 0xFF);
  HH = static_cast<uint8_t>((kTopBlock << 2) + high_bits - 1);
}

// Key-on on chip channel ch: frequency low byte, then key-on with block.
void SoundDriver::key_on(uint8_t ch) {
  pc.out(kFmIndex, static_cast<uint8_t>(kFrequencyLow + ch));
  W();
  pc.out(kFmData, LF);
  W();
  pc.out(kFmIndex, static_cast<uint8_t>(kKeyBlock + ch));
  W();
  pc.out(kFmData, static_cast<uint8_t>(HH + 33));
}

// Key-off on chip channel ch: the block byte without the key-on bit.
void SoundDriver::key_off(uint8_t ch) {
  pc.out(kFmIndex, static_cast<uint8_t>(kKeyBlock + ch));
  W();
  pc.out(kFmData, static_cast<uint8_t>(HH + 1));
}

// SOITAFM: keys on the note of FMOUT on the FM channel of track X.
void SoundDriver::SOITAFM() { key_on(static_cast<uint8_t>(KAMA[X] - 17)); }

// FMOFF: keys off the FM channel of track X.
void SoundDriver::FMOFF() { key_off(static_cast<uint8_t>(KAMA[X] - 17)); }

// TESTAAON: keys on the note of FMOUT on FM channel DB.
void SoundDriver::TESTAAON() { key_on(static_cast<uint8_t>(DB - 1)); }

// TESTAAOFF: keys off FM channel DB.
void SoundDriver::TESTAAOFF() {
  key_off(static_cast<uint8_t>(DB - 1));
  W();
}

// OFS for DB: 0, then 5 if 3 < DB < 7, then 10 if 6 < DB < 10.
void SoundDriver::set_ofs() {
  OFS = 0;
  if (DB > 3 && DB < 7) OFS = 5;
  if (DB > 6 && DB < 10) OFS = 10;
}
