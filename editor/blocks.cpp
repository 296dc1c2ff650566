// Blocks: a rectangle of note cells marked over tracks and pages, copied,
// cut, pasted over or into empty cells, transposed and cleared. Each key
// that changes the song is one undo step, taken back to the block's corner.
#include <algorithm>
#include <string>

#include "editor/editor.h"
#include "song/song_bytes.h"

namespace {

constexpr uint8_t ctrl(char letter) { return static_cast<uint8_t>(letter & 0x1F); }

constexpr int kLastRow = 1999;  // line 15 of page 125
constexpr int kTracks = 16;
constexpr int kRowCommand = 17;  // columns 17..20: the row command, its table and two more

std::string count_of(int count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

bool is_shown_note(uint8_t value) { return value >= song_byte::kLowestNote && value <= song_byte::kHighestNote; }

}  // namespace

// The block keys, each as the pattern editor's first key.
bool Editor::block_command() {
  switch (CH) {
    case ctrl('B'):
      mark_block_corner(true);
      break;
    case ctrl('E'):
      mark_block_corner(false);
      break;
    case ctrl('U'):
      block_marked = false;
      break;
    case ctrl('K'):
      copy_block();
      break;
    case ctrl('X'):
      cut_block();
      break;
    case ctrl('V'):
      paste_block(false);
      break;
    case ctrl('O'):
      paste_block(true);
      break;
    case ctrl('T'):
      transpose_block(1);
      break;
    case ctrl('G'):
      transpose_block(-1);
      break;
    case ctrl('R'):
      transpose_block(12);
      break;
    case ctrl('F'):
      transpose_block(-12);
      break;
    case ctrl('W'):
      clear_block();
      break;
    default:
      return false;
  }
  VA = 1;
  return true;
}

// The cursor's cell, held within the song's pages as the page drawing
// holds its rows.
CellPlace Editor::cursor_place() const {
  return {std::clamp((SIVU - 1) * 16 + Y1, 0, kLastRow), std::clamp<int>(X1, 1, kTracks)};
}

BlockArea Editor::marked_block() const {
  BlockArea area;
  area.top = std::min(block_first.row, block_other.row);
  area.bottom = std::max(block_first.row, block_other.row);
  area.left = std::min(block_first.track, block_other.track);
  area.right = std::max(block_first.track, block_other.track);
  return area;
}

BlockArea Editor::block_or_cursor_track() const {
  if (block_marked) return marked_block();
  const CellPlace cursor = cursor_place();
  const int page_top = cursor.row / 16 * 16;
  return {page_top, page_top + 15, cursor.track, cursor.track};
}

bool Editor::in_marked_block(int row, int track) const { return block_marked && marked_block().holds(row, track); }

std::string Editor::block_size_text() const {
  const BlockArea area = marked_block();
  return "Block " + count_of(area.tracks(), "track") + " x " + count_of(area.lines(), "line");
}

// Ctrl-B sets the first corner, Ctrl-E the other; either one on its own
// marks the cursor's cell, and the next of either moves its corner.
void Editor::mark_block_corner(bool first) {
  const CellPlace cursor = cursor_place();
  if (!block_marked) block_first = block_other = cursor;
  (first ? block_first : block_other) = cursor;
  block_marked = true;
}

void Editor::copy_block() {
  if (!block_marked) {
    undo_message = "No block marked";
    return;
  }
  const BlockArea area = marked_block();
  clipboard = {};
  clipboard.tracks = area.tracks();
  clipboard.lines = area.lines();
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int track = area.left; track <= area.right; ++track) clipboard.notes.push_back(N[row][track]);
    if (area.all_tracks()) clipboard.row_commands.push_back({N[row][17], N[row][18], N[row][19], N[row][20]});
  }
  undo_message = "Block copied";
}

void Editor::cut_block() {
  if (!block_marked) {
    undo_message = "No block marked";
    return;
  }
  copy_block();
  undo_message.clear();  // the emptied cells say it
  empty_cells(marked_block());
  step_label = "cut";
  step_corner = {marked_block().top, marked_block().left};
}

void Editor::clear_block() {
  if (!block_marked) {
    undo_message = "No block marked";
    return;
  }
  empty_cells(marked_block());
  step_label = "clear block";
  step_corner = {marked_block().top, marked_block().left};
}

// Emptied cells hold 254, as a new song's do; the row commands go with
// the notes only over all 16 tracks.
void Editor::empty_cells(const BlockArea& area) {
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int track = area.left; track <= area.right; ++track) N[row][track] = song_byte::kEmpty;
    if (area.all_tracks())
      for (int column = kRowCommand; column <= 20; ++column) N[row][column] = song_byte::kEmpty;
  }
}

// The clipboard with its top-left corner at the cursor. Mix writes only
// into empty cells (254), and a table change only into a row without a
// command. Cells beyond track 16 or row 1999 are left out; the row
// commands go along only when the clipboard and the paste both span all
// 16 tracks.
void Editor::paste_block(bool mix) {
  if (clipboard.tracks == 0) {
    undo_message = "Clipboard is empty";
    return;
  }
  const CellPlace at = cursor_place();
  const int lines = std::min(clipboard.lines, kLastRow - at.row + 1);
  const int tracks = std::min(clipboard.tracks, kTracks - at.track + 1);
  const bool with_commands = !clipboard.row_commands.empty() && at.track == 1;
  for (int line = 0; line < lines; ++line) {
    SongRow& row = N[at.row + line];
    for (int i = 0; i < tracks; ++i) {
      const uint8_t note = clipboard.notes[static_cast<size_t>(line * clipboard.tracks + i)];
      if (!mix || row[at.track + i] == song_byte::kEmpty) row[at.track + i] = note;
    }
    if (!with_commands) continue;
    const std::array<uint8_t, 4>& command = clipboard.row_commands[static_cast<size_t>(line)];
    if (mix && (row[kRowCommand] != song_byte::kNoCommand || command[0] == song_byte::kNoCommand)) continue;
    for (size_t i = 0; i < command.size(); ++i) row[kRowCommand + static_cast<int>(i)] = command[i];
  }
  step_label = mix ? "paste mix" : "paste";
  step_corner = {at.row, at.track};
  const bool past_track = tracks < clipboard.tracks, past_row = lines < clipboard.lines;
  if (past_track && past_row) {
    undo_message = "Clipped at track 16, row 1999";
  } else if (past_track) {
    undo_message = "Clipped at track 16";
  } else if (past_row) {
    undo_message = "Clipped at row 1999";
  }
}

// Every note with a text moves; note offs, holds, empty cells, bytes
// without a text and the row commands never do, and a note that would
// leave C 0..C 8 stays and is counted.
void Editor::transpose_block(int semitones) {
  const BlockArea area = block_or_cursor_track();
  int left_alone = 0;
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int track = area.left; track <= area.right; ++track) {
      const uint8_t note = N[row][track];
      if (!is_shown_note(note)) continue;
      const int moved = note + semitones;
      if (moved < song_byte::kLowestNote || moved > song_byte::kHighestNote) {
        ++left_alone;
        continue;
      }
      N[row][track] = static_cast<uint8_t>(moved);
    }
  }
  step_label = "transpose";
  step_corner = {area.top, area.left};
  if (left_alone > 0) undo_message = count_of(left_alone, "note") + " left unmoved";
}
