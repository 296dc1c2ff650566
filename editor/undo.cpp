// Undo and redo: the song is compared with its last snapshot at the end of
// every user action, and what differs becomes one step of the history.
#include <string>

#include "editor/editor.h"
#include "editor/song_snapshot.h"

void Editor::start_song_history() { song_history.start(song_snapshot::take(*this, *this)); }

void Editor::record_song_change(const char* label) {
  song_history.record(song_snapshot::take(*this, *this), label, step_corner);
  step_corner = {};
}

void Editor::forget_song_change() { song_history.rebase(song_snapshot::take(*this, *this)); }

void Editor::undo_change() {
  record_song_change(step_label);  // nothing is left out of the history
  if (const UndoHistory::Step* step = song_history.undo()) {
    restore_song(*step, "Undo: ");
  } else {
    undo_message = "Nothing to undo";
  }
}

void Editor::redo_change() {
  record_song_change(step_label);
  if (const UndoHistory::Step* step = song_history.redo()) {
    restore_song(*step, "Redo: ");
  } else {
    undo_message = "Nothing to redo";
  }
}

// Puts the history's song into the variables, reloads the FM channels whose
// voice changed, and shows where the step changed the song and what it was.
void Editor::restore_song(const UndoHistory::Step& step, const char* verb) {
  const auto voices_before = XB;
  const auto switches_before = ONOFF;
  const std::string name_before = NAME;
  const auto programs_before = midi_program;
  const auto drums_before = midi_drums;
  song_snapshot::put(song_history.song(), *this, *this);
  // A synthesizer keeps the instruments it was sent: it hears them again.
  if (!(midi_program == programs_before) || !(midi_drums == drums_before)) send_midi_instruments();
  const uint8_t db = DB, ofs = OFS;
  for (DB = 1; DB <= 9; ++DB) {
    if (XB[DB] == voices_before[DB]) continue;
    set_ofs();
    DELLAAFM();
  }
  DB = db;
  OFS = ofs;
  if (!(ONOFF == switches_before)) DAY = 1;
  if (NAME != name_before) {
    // The name line belongs to the command loop: let it draw the screen
    // anew, and run no command.
    VA = 0;
    CH = 255;
  }
  move_cursor_to(step);
  undo_message = std::string(verb) + step.label;
}

// The cursor goes to the corner the step names (a block's), else to the
// first changed cell (its page and line; its track when a note changed),
// or to the track of a changed switch or routing.
void Editor::move_cursor_to(const UndoHistory::Step& step) {
  if (step.corner.row >= 0) {
    SIVU = static_cast<int16_t>(step.corner.row / 16 + 1);
    Y1 = static_cast<int16_t>(step.corner.row % 16);
    X1 = static_cast<uint8_t>(step.corner.track);
    return;
  }
  for (const UndoHistory::Run& run : step.runs) {
    const song_snapshot::Place place = song_snapshot::place_of(run.offset);
    if (place.row >= 0 && place.row < 2000) {
      SIVU = static_cast<int16_t>(place.row / 16 + 1);
      Y1 = static_cast<int16_t>(place.row % 16);
      if (place.column <= 16) X1 = static_cast<uint8_t>(place.column);
      return;
    }
    if (place.track != 0) {
      X1 = static_cast<uint8_t>(place.track);
      return;
    }
  }
}
