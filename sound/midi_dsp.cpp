// MIDI output through the sound card's DSP.
#include "sound/sound_driver.h"

namespace {

constexpr uint16_t kDspReset = 0x226;
constexpr uint16_t kDspReadData = 0x22A;
constexpr uint16_t kDspWrite = 0x22C;  // write: command or data; read: write status
constexpr uint8_t kMidiOutCommand = 0x38;
constexpr uint8_t kReady = 0x7F;  // busy bit 7 clear, bits 0-6 set
constexpr uint8_t kResetAnswer = 0xAA;

constexpr uint8_t kControlChange = 0xB0;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kBankSelect = 0x00;
// Bank select values: the melodic bank, and the rhythm bank that makes a
// channel play drums.
constexpr uint8_t kMelodicBank = 0x00;
constexpr uint8_t kRhythmBank = 0x78;
constexpr int kDrumChannel = 10;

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

// One MIDI byte through the DSP: command 0x38, then the byte.
void SoundDriver::midi_out(uint8_t byte) {
  ASETACOMMAND();
  ODOTABITTI();
  dsp_write(byte);
  ODOTABITTI();
}

void SoundDriver::midi_message(uint8_t status, uint8_t data1, uint8_t data2) {
  midi_out(status);
  midi_out(data1);
  midi_out(data2);
}

bool SoundDriver::is_drum_channel(int channel) const { return channel == kDrumChannel || midi_drums[channel] == 1; }

// The instrument of a MIDI channel 1..16: a channel marked as drums selects
// the rhythm bank first (channel 10 plays drums without asking), a melodic
// one the melodic bank, then the program or drum kit; a channel with
// neither a program nor a mark sends nothing.
void SoundDriver::send_midi_instrument(int channel) {
  const uint8_t program = midi_program[channel];
  const bool marked = channel != kDrumChannel && midi_drums[channel] == 1;
  if (program == 0 && !marked) return;
  const uint8_t ch = static_cast<uint8_t>(channel - 1);
  if (channel != kDrumChannel)
    midi_message(static_cast<uint8_t>(kControlChange | ch), kBankSelect, marked ? kRhythmBank : kMelodicBank);
  midi_out(static_cast<uint8_t>(kProgramChange | ch));
  midi_out(static_cast<uint8_t>(program == 0 ? 0 : program - 1));
}

void SoundDriver::send_midi_instruments() {
  for (int channel = 1; channel <= 16; ++channel) send_midi_instrument(channel);
}
