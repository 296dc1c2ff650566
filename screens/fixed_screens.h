// The fixed screens: credits with the start-up work written on it, the
// introduction window and the help screen.
#pragma once
#include <array>
#include <string>

#include "player/player.h"

class FixedScreens : public Player {
 public:
  using Player::Player;

  // --- fixed screens (screens/fixed_screens.cpp) ---
  void EDITOR();          // EDITOR: the credits screen, then configuration, reset, mouse detection, key flush
  void credits_screen();  // the credits and the device notices
  void write_notice(int row, const std::string& line);  // a start-up notice on its own row, never the last
  void tell_of_newer_rescue();  // a start-up notice of a rescue file newer than every written song
  void sound_new_song();        // after a reset: table 1's voices into the channels, the song left clean
  void WINDOW1();               // WINDOW1: the introduction window; returns when a key waits, unread
  void intro_notices();         // the device notices again, above and below the introduction's frame
  void HELP();                  // HELP: the editor's key list; returns after Esc with VA = 0
};
