// MIDI output through the sound card's DSP.
#include "sound/sound_driver.h"

namespace {

constexpr uint16_t kDspReset = 0x226;
constexpr uint16_t kDspReadData = 0x22A;
constexpr uint16_t kDspWrite = 0x22C;  // write: command or data; read: write status
constexpr uint8_t kMidiOutCommand = 0x38;
constexpr uint8_t kReady = 0x7F;  // busy bit 7 clear, bits 0-6 set
constexpr uint8_t kResetAnswer = 0xAA;

// A DSP answers its reset within microseconds and is ready again just as
// fast; past these bounds there is no card.
constexpr int kMaxResetAttempts = 100;
constexpr long kMaxStatusReads = 1L << 20;

const char* const kNoDspNotice = "                            No sound card DSP answers: MIDI off";

}  // namespace

// dsp_write: one byte to the DSP's write port.
void SoundDriver::dsp_write(uint8_t value) {
  if (dsp_missing) return;
  pc.out(kDspWrite, value);
}

void SoundDriver::dsp_gone() {
  if (dsp_missing) return;
  dsp_missing = true;
  if (dsp_missing_told) return;
  dsp_missing_told = true;
  notices.push_back(kNoDspNotice);
}

// ASETACOMMAND: DSP command 0x38, MIDI output of the next byte.
void SoundDriver::ASETACOMMAND() { dsp_write(kMidiOutCommand); }

// ODOTABITTI: waits until the DSP's write status reads 0x7F.
void SoundDriver::ODOTABITTI() {
  if (dsp_missing) return;
  for (long reads = 0; reads < kMaxStatusReads; ++reads) {
    if (pc.in(kDspWrite) == kReady) return;
  }
  dsp_gone();
}

// KANAVA: the note-on status of track X's MIDI channel.
void SoundDriver::KANAVA() { dsp_write(static_cast<uint8_t>(0x8F + KAMA[X])); }

// SAMMUTA: the note-off status of track X's MIDI channel.
void SoundDriver::SAMMUTA() { dsp_write(static_cast<uint8_t>(0x7F + KAMA[X])); }

// LAITANUOTTI: the note-on note NUOT.
void SoundDriver::LAITANUOTTI() { dsp_write(NUOT); }

// LAITANUOTTI2: the note-off note X2.
void SoundDriver::LAITANUOTTI2() { dsp_write(X2); }

// VOLUME: note-on velocity 64.
void SoundDriver::VOLUME() { dsp_write(0x40); }

// MIN: note-off velocity 0.
void SoundDriver::MIN() { dsp_write(0x00); }

// MIDION: the note-on of track X with note NUOT.
void SoundDriver::MIDION() {
  ASETACOMMAND();
  ODOTABITTI();
  KANAVA();
  ODOTABITTI();
  ASETACOMMAND();
  ODOTABITTI();
  LAITANUOTTI();
  ODOTABITTI();
  ASETACOMMAND();
  ODOTABITTI();
  VOLUME();
}

// MIDIOFF: the note-off of track X with note X2, then the long wait.
void SoundDriver::MIDIOFF() {
  ASETACOMMAND();
  ODOTABITTI();
  SAMMUTA();
  ODOTABITTI();
  ASETACOMMAND();
  ODOTABITTI();
  LAITANUOTTI2();
  ODOTABITTI();
  ASETACOMMAND();
  ODOTABITTI();
  MIN();
  W();
}

// DSPRESET: resets the DSP until it answers 0xAA.
void SoundDriver::DSPRESET() {
  dsp_missing = false;
  for (int attempt = 0; attempt < kMaxResetAttempts; ++attempt) {
    pc.out(kDspReset, 1);
    W();
    pc.out(kDspReset, 0);
    pc.delay_ms(1);
    if (pc.in(kDspReadData) == kResetAnswer) return;
  }
  dsp_gone();
}
