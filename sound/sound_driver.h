// The sound layer: the FM synthesizer driver, MIDI output through the DSP,
// the sound library and the loading of sounds into FM channels.
#pragma once
#include <cstdint>

#include "listing/listing.h"
#include "sound/sound_state.h"

class SoundDriver : public Listing, public SoundState {
 public:
  using Listing::Listing;

  // --- FM driver (sound/fm_driver.cpp) ---
  void DELLAAFM();               // DELLAAFM: loads the voice XB[DB] into FM channel DB, then writes 0xBD
  void FMOUT();                  // FMOUT: block HH and low frequency byte LF of note byte NUOTTINUM
  void SOITAFM();                // SOITAFM: keys on the note of FMOUT on the FM channel of track X
  void FMOFF();                  // FMOFF: keys off the FM channel of track X
  void TESTAAON();               // TESTAAON: keys on the note of FMOUT on FM channel DB
  void TESTAAOFF();              // TESTAAOFF: keys off FM channel DB
  void W();                      // W: the long busy wait after a data write that keys a note
  void J();                      // J: the short busy wait between the writes of a voice load
  void set_ofs();                // OFS for DB: 0, 5 if 3 < DB < 7, 10 if 6 < DB < 10
  void fold_into_top_block();    // notes of blocks 8 and 9 played in block 7
  void tune_to_concert_pitch();  // HH and LF of note NUOTTINUM at its equal-tempered pitch
  void key_on(uint8_t ch);       // 0xA0/0xB0 writes of a key-on on chip channel ch
  void key_off(uint8_t ch);      // 0xB0 write of a key-off on chip channel ch

  // --- MIDI through the DSP (sound/midi_dsp.cpp) ---
  void ASETACOMMAND();          // ASETACOMMAND: DSP command 0x38, MIDI output of the next byte
  void ODOTABITTI();            // ODOTABITTI: waits until the DSP's write status reads 0x7F
  void KANAVA();                // KANAVA: the note-on status of track X's MIDI channel
  void SAMMUTA();               // SAMMUTA: the note-off status of track X's MIDI channel
  void LAITANUOTTI();           // LAITANUOTTI: the note-on note NUOT
  void LAITANUOTTI2();          // LAITANUOTTI2: the note-off note X2
  void VOLUME();                // VOLUME: note-on velocity 64
  void MIN();                   // MIN: note-off velocity 0
  void MIDION();                // MIDION: the note-on of track X with note NUOT
  void MIDIOFF();               // MIDIOFF: the note-off of track X with note X2, then the long wait
  void DSPRESET();              // DSPRESET: resets the DSP until it answers 0xAA
  void midi_out(uint8_t byte);  // one MIDI byte: command 0x38, the byte, each waited for
  void midi_message(uint8_t status, uint8_t data1, uint8_t data2);  // a three-byte MIDI message
  bool is_drum_channel(int channel) const;                          // channel 10, or one marked as drums
  void send_midi_instrument(int channel);                           // the bank and program of a MIDI channel 1..16
  void send_midi_instruments();   // every channel's that has one; a channel without sends nothing
  void dsp_write(uint8_t value);  // one byte to 0x22C, unless the DSP is missing
  void dsp_gone();                // the DSP stopped answering: MIDI off, user told once

  // --- sound library and channel voices (sound/sound_library.cpp) ---
  void LATAASOUNDI();           // LATAASOUNDI: the voices of the sound folder's .bn0 files into the library
  void reload_sound_library();  // the library anew from the sound folder, as a reset reads it
  void VAIHDASOUNDI();          // VAIHDASOUNDI: loads sound G into FM channel X6
  void load_table_voices();     // the sounds of table TABLE into FM channels 1..9, as a table change; X6 = 9
  void OTASOUNDI();             // OTASOUNDI: takes picked sound G - 1 for FM channel X6 of table TABLE
};
