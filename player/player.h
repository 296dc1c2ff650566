// The player layer: the song player, the timing calibration and row delay,
// and the reset NOLLAUS (it calibrates, resets the DSP and reloads the
// sound library, so it sits above all three).
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "song/offset_array.h"
#include "sound/sound_driver.h"

class Player : public SoundDriver {
 public:
  using SoundDriver::SoundDriver;

  uint8_t PG = 0;                        // arrangement entry being played
  OffsetArray<uint8_t, 1, 16> NUOTTINU;  // each track's note sounding (the last note byte below 128)
  OffsetArray<uint8_t, 1, 16> X3;        // each track's note to turn off after a continue cell (MIDI)
  OffsetArray<uint8_t, 1, 16> LAST;      // each track's last MIDI note sent, for its note-off
  uint8_t VAPAA = 0;                     // stop flag
  // Where the next play starts: the arrangement entry of its first pass
  // (a repeat goes back to entry 1), or, when not 0, a page played alone
  // as if the arrangement held it and then END.
  uint8_t start_entry = 1;
  int8_t solo_page = 0;

  // Notes the player has started and not yet turned off, so that none is
  // left hanging when playing ends: MIDI notes by channel 1..16, and the
  // key-on byte of each keyed FM channel 1..9 (0 when released).
  std::array<std::bitset<128>, 17> midi_sounding{};
  std::array<uint8_t, 10> fm_keyed{};

  int16_t VIIVE = 10;    // calibrated delay, carried from one calibration to the next
  int16_t LASKURI0 = 0;  // the calibration's pass counter: the tick is read every second pass
  int16_t VIVE = 0;      // row delay offset

  // The song as it was after the last reset, load or write, in the song
  // file format: a song that still equals it needs no rescue.
  std::vector<uint8_t> clean_song_image;
  // The song as the rescue file last received it.
  std::vector<uint8_t> rescued_song_image;

  // --- reset (player/reset.cpp) ---
  // NOLLAUS: resets the song and the shared variables, calibrates the row
  // delay, resets the DSP and reloads the sound library.
  void NOLLAUS();
  // --- the song as last reset, loaded or written (player/clean_song.cpp) ---
  void mark_song_clean();  // remembers the song as it is now: the state that needs no rescue
  // Whether the song differs from the one last reset, loaded or written,
  // and from the one last rescued; never before the first reset.
  bool song_needs_rescue();
  // PLAY for the command loop and the mouse: the voices and the speed the
  // table changes load are no edit, so a song clean before is clean after.
  void play_keeping_clean();

  // --- song player (player/player.cpp) ---
  void PLAY();                  // PLAY: starts the player unless it is already running
  void PLAY2();                 // PLAY2: plays the arrangement until END, Esc, the right button or RPT after Esc
  void play_arrangement();      // the body of PLAY2
  void start_at_cursor_page();  // the next play starts at the cursor's page (Alt-R)
  int8_t entry_page() const;    // the page of the entry being played
  void play_row();              // one song row: table change, the 16 tracks, its line, the row delay, Esc test
  void apply_table_change();    // the row's table change: nine sounds into FM channels 1..9 and the speed
  void play_track();            // track X of the current row: its note to its output, its note text shown
  void track_note_offs();       // the note-offs of track X, whatever its switch
  void end_hanging_notes();     // turns off what playing left sounding

  // --- playing live (player/live_play.cpp) ---
  // With the live option, while a song plays: switch and solo keys, a loop
  // of the entry being played, a MIDI keyboard playing along.
  uint8_t jam_track = 1;                             // the track the MIDI keyboard plays
  uint8_t solo_track = 0;                            // the track soloed; 0: none
  OffsetArray<uint8_t, 0, 16> switches_before_solo;  // the switches to go back to
  OffsetArray<uint8_t, 1, 16> jam_sounding;          // the keyboard's FM note keyed on each track; 0: none
  bool loop_entry = false;                           // the entry being played repeats
  bool solo_armed = false;                           // S typed: the next switch key solos
  bool recorded_live = false;                        // a played note went into the song in this play
  void start_live_play();                            // the MIDI keyboard to the cursor's track
  void end_live_play();                              // the keyboard back to note entry
  void take_live_keys();                             // the keys typed during the row just played
  void live_key(uint8_t code, bool extended);        // one of them
  void switch_track_live(int track);                 // a switch key: the track off (its note ended) or on
  void solo_live(int track);                         // a solo key: every other track off, or back
  void silence_track(int track);                     // the note-offs of a track switched off
  void show_track_switches();                        // the header's switch blocks
  void toggle_loop();                                // Ctrl-L: the entry repeats, or goes on
  void show_on_frame(int row, int column, const std::string& text);  // text on the player window's frame
  void play_played_notes();                                          // the MIDI keyboard's notes since the last look
  void play_along(uint8_t note, bool on);                            // one, on the jam track's output
  void record_played_note(uint8_t note);                             // a note-on into the row sounding

  // --- timing calibration and row delay (player/calibration.cpp) ---
  void CALIBRATE();               // CALIBRATE: measures the row delay offset VIVE against the timer tick
  void BEATTI();                  // BEATTI: waits the row delay, 256 - SPEED + VIVE ms
  void show_calibration_lines();  // the countdown and offset lines of the calibration
};
