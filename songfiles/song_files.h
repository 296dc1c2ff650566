// The song files layer: the loader with its file picker, the writer with
// its older versions, and the rescue file written by the autosave and when
// the program ends with unsaved changes.
#pragma once
#include <string>

#include "screens/fixed_screens.h"

class SongFiles : public FixedScreens {
 public:
  using FixedScreens::FixedScreens;

  // Whether the song has a name of its own (typed, loaded or written), not
  // the one a reset gives: Alt-W asks for one until it has.
  bool song_named = false;
  // The name part of the song file loaded or written in this run; writing
  // over any other file asks first. Empty for a new song.
  std::string own_song_file;
  double next_autosave_ms = 0;   // when the autosave next looks at the song
  bool autosave_failed = false;  // its last write failed (told once)

  // --- song files (songfiles/song_file.cpp) ---
  void DISKL();  // DISKL: picks a song file from the song folder and loads it
  // DISKW: writes the song as NAME.sod, naming it first when it has no name
  // and asking before it writes over another song's file; keeps the older
  // file as NAME.bak and the ones before as NAME.b01 .. NAME.b09.
  void DISKW();
  bool ask_name_for_write();  // the song's name from the keyboard; false on Esc
  bool may_write_over();      // NAME.sod is the song's own, new, or agreed to
  // Writes the song in memory to RESCUE.sod in the song folder (the older
  // rescue files kept as versions); false with a message on failure.
  bool write_rescue(std::string& message);
  void autosave_if_due();  // unsaved changes to the rescue file, at most every options.autosave_ms
};
