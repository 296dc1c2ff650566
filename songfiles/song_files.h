// The song files layer: the loader with its file picker, the writer with
// its older versions, and the rescue file written by the autosave and when
// the program ends with unsaved changes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/song_image.h"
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
  // A failed autosave in short words ("No autosave: disk full"), for the
  // pattern editor's status line at once; taken (cleared) by the editor.
  std::string autosave_trouble;
  // Trouble told in full, with the host's own paths, for the host to write
  // to its error stream (the screen has no room for them).
  std::vector<std::string> error_log;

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
  bool write_rescue(std::string& message, pc::WriteResult& error);  // and the write's own result
  // Unsaved changes to the rescue file, at most every options.autosave_ms;
  // on every call, the song kept ready for a rescue after a crash.
  void autosave_if_due();
  void keep_rescue_ready();
  std::vector<uint8_t> crash_copy_image;  // the song last kept ready (none: nothing to rescue)
  // Reads a song file whole through the drives and checks it: false when it
  // cannot be read; else status tells whether it is a song. A file longer
  // than any song is refused by its size, unread.
  // Loads options.start_song from the song folder as the loader would,
  // without its windows; what goes wrong is told in notices.
  void load_start_song();
  void take_ownership_of_loaded_song(const std::string& name);  // a song just loaded under its file's name
  bool read_song_file(const std::string& dos_path, std::vector<uint8_t>& bytes, song_image::Status& status) const;
  // A checked song file into the song under a name, its voices into the
  // FM channels, as the loader leaves it; changes nothing unless kOk.
  song_image::Status take_song_file(const std::vector<uint8_t>& bytes, const std::string& name);

  // --- a song played without a screen, for a render (songfiles/render_play.cpp) ---
  // Resets as at start-up, loads a song file read by read_song_file under
  // name, calls started (the song's first row comes next) and plays the
  // song until the player ends; the render looks at the player through the
  // procedures below while the PC waits.
  void play_for_render(const std::vector<uint8_t>& bytes, const std::string& name,
                       const std::function<void()>& started);
  bool in_closing_rows() const;                            // past the arrangement: the rows the player ends with
  bool pass_ends_after_row() const;                        // the row playing is the last before an RPT
  int track_playing() const;                               // the track whose note is being sent; 0 outside the tracks
  int track_output(int track) const;                       // the output a track 1..16 is routed to (KAMA)
  const std::string& fm_sound_name(int fm_channel) const;  // the sound the table in use puts on a channel
  // The rows the arrangement plays before its closing rows: its pages up to
  // an END (or what ends as END does), or passes times those up to an RPT.
  int planned_rows(int passes) const;
  std::vector<std::string> take_notices();  // what the program met on the way, told once
};
