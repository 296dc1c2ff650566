// The bottom layer of the program: the PC it runs on, the text console,
// framed windows and the header line, the mouse driver's functions, and
// the messages gathered for the user. Each layer above derives from the one
// below it, up to the command loop (shell/program.h):
//   ConsoleLayer  console/console_layer.h
//   SongData      song/song_data.h
//   Listing       listing/listing.h
//   SoundDriver   sound/sound_driver.h
//   Player        player/player.h
//   FixedScreens  screens/fixed_screens.h
//   SongFiles     songfiles/song_files.h
//   Editor        editor/editor.h
//   Program       shell/program.h
// A procedure sees only its own layer and those below it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "pc/pc.h"

// Settings of this build of the program, from the command line.
struct ProgramOptions {
  std::vector<std::string> params;  // every command-line parameter, in order
  bool quick_start = false;         // calibrate on the virtual clock
  // Lines the host wants shown on the start-up screen (audio, MIDI, mouse).
  std::vector<std::string> device_notices;
  // How often at most the editor writes a song with unsaved changes to the
  // rescue file; 0: never.
  double autosave_ms = 0;
  // FM notes at the equal-tempered pitch of their note byte as MIDI plays
  // it (A 4 = 440 Hz), instead of the driver's frequency table.
  bool fm_concert_tuning = false;
  // The name part of a song file of the song folder that the editor starts
  // with, loaded as Alt-L loads it; empty: the new song of the reset.
  std::string start_song;
  // While a song plays: the keys switch, solo and loop (play_live), and
  // a MIDI keyboard plays along on the cursor's track; with
  // record_live, what it plays is written into the song too.
  bool play_live = false;
  bool record_live = false;
};

class ConsoleLayer {
 public:
  explicit ConsoleLayer(pc::Pc& pc, ProgramOptions options = {});

  pc::Pc& pc;              // the machine: screen, keyboard, ports, drives, clock
  Console con;             // the text console every screen draws with
  ProgramOptions options;  // the command line's settings
  // Messages for the user gathered while the start-up screen is up (or
  // later, shown by the next screen that has room for them).
  std::vector<std::string> notices;

  // Mouse state.
  uint8_t A = 0;   // mouse in use
  int16_t HX = 0;  // mouse x, pixels
  int16_t HY = 0;  // mouse y, pixels
  int16_t N1 = 0;  // left button
  int16_t N2 = 0;  // right button

  // Ends the program with an exit code, from however deep inside it.
  [[noreturn]] void halt(int exit_code);

  // --- framed windows and the header line (console/windows.cpp) ---
  // FRAMEWINDOW: a double-line frame, black on light grey (style 8:
  // blinking sides); leaves the console window on the frame's rectangle.
  void FRAMEWINDOW(uint8_t WX, uint8_t WY, uint8_t WXE, uint8_t WXY, uint8_t TITTLE);
  // A frame (style as FRAMEWINDOW's) and the window inside it, in its text
  // and background colours, cleared: where most dialogs and screens start.
  void framed_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t text, uint8_t background,
                     uint8_t style = 0);
  void INITIALIZE();  // INITIALIZE: the base screen: rows 2..24 cleared, the header line, row 25 cleared

  // --- the mouse driver's functions (console/mouse_driver.cpp) ---
  uint16_t ALUSTAHIIRI();  // ALUSTAHIIRI: driver function 0; nonzero when a driver is installed
  void NAYTAKURSORI();     // NAYTAKURSORI: driver function 1, show the pointer
  void KATKEKURSORI();     // KATKEKURSORI: driver function 2, hide the pointer
  // LUETILA: driver function 3, position and the left and right button bits.
  void LUETILA(int16_t& x, int16_t& y, int16_t& button1, int16_t& button2);
  void HEIVAAHIIRI();  // HEIVAAHIIRI: driver function 4, park the pointer at x 64, y 16
  void NAPPAAHIIRI();  // NAPPAAHIIRI: detect the mouse at start-up and say whether it was found
  void NOLLAAHIIRU();  // NOLLAAHIIRU: check the mouse on entering the editor; a lost one ends the program
  void HIIRULAINEN();  // HIIRULAINEN: show the pointer and read the mouse state
};
