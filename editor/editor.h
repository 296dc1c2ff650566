// The editor layer: the pattern editor with its keys, note entry and click
// dispatcher, and the editing screens (arrangement, tables and sound
// picker, FM voices, output mapping, page copy).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/undo_history.h"
#include "songfiles/song_files.h"

// A note cell: song row 0..1999 (rows run on over the pages), track 1..16.
struct CellPlace {
  int row = 0;
  int track = 1;
};

// A block: the rectangle of song rows and tracks between two corners.
struct BlockArea {
  int top = 0, bottom = 0;   // song rows
  int left = 1, right = 16;  // tracks
  int lines() const { return bottom - top + 1; }
  int tracks() const { return right - left + 1; }
  bool all_tracks() const { return left == 1 && right == 16; }
  bool holds(int row, int track) const { return row >= top && row <= bottom && track >= left && track <= right; }
};

// What a copy or a cut took: the note bytes of a block, line by line, and
// columns 17..20 of its rows (the table changes) when it spanned all 16
// tracks. It is not song data: a load or a delete leaves it.
struct BlockClipboard {
  int tracks = 0;  // 0 until something was copied
  int lines = 0;
  std::vector<uint8_t> notes;
  std::vector<std::array<uint8_t, 4>> row_commands;  // empty unless all 16 tracks
};

class Editor : public SongFiles {
 public:
  using SongFiles::SongFiles;

  int16_t Y2 = 0;                   // screen line of the drawing pass
  uint8_t CO = 0;                   // page line of the drawing pass
  uint8_t AB = 0;                   // voice editor cursor slot 1..11
  uint8_t midi_channel_cursor = 1;  // the MIDI programs screen's channel 1..16

  // Every change to the song, for Ctrl-Z and Ctrl-Y in the pattern editor.
  UndoHistory song_history;
  // What the handler of this editor pass changed, as the undo step is named.
  const char* step_label = "change";
  // Where the cursor goes when this pass's step is undone (a block's
  // corner); none: to the first place it changed.
  UndoHistory::Corner step_corner;
  // "Undo: note" and the like (or the host's notice), for the next status
  // line; then cleared.
  std::string undo_message;
  // The prompt place holds a text wider than the prompts, which then cover
  // it whole: columns 48..78 of the status line.
  bool wide_status = false;
  static constexpr size_t kWideStatusWidth = 31;

  // The marked block (Ctrl-B, Ctrl-E or a drag) and the clipboard.
  bool block_marked = false;
  CellPlace block_first, block_other;
  BlockClipboard clipboard;

  // --- pattern editor (editor/pattern_editor.cpp) ---
  void EDIT1();                // EDIT1: the pattern editor's passes until a handler sends it back with CH
  void EDITORWINDOW1();        // EDITORWINDOW1: the editor frame and the track header with the switches
  void draw_command_column();  // the menu of command keys left of the editor
  void draw_page_lines();      // the 16 lines of page SIVU: the note cells and the beat column
  void draw_beat_column(const SongRow& song_row);  // a line's row index or table change
  void draw_status_line();                         // row 23: page, speed, free memory and the waiting prompt
  void show_autosave_trouble();                    // a failed autosave in the prompt's place, at once
  void wait_for_key_or_click();  // polls the mouse and the keyboard until a key waits or a click was handled
  bool key_or_note_waiting();    // the wait's key poll, with the MIDI note input open
  void show_host_notice();       // the host's notice on the status line, in the prompt's place
  // --- keys and note entry (editor/editor_keys.cpp) ---
  void READCHAR();  // READCHAR: reads a key and acts on it: help, note entry or a second code
  void READ2();     // READ2: note entry: echo, convert, sound on channel DB, store, cursor down
  void VAIHTO();    // VAIHTO: switches the table change of the cursor's row on or off
  void editor_prompt(const std::string& text);  // a prompt of the key handler in the status line
  void second_code();                           // READCHAR's action on the code after its prompt
  uint8_t note_entry_key();
  std::string note_words(uint8_t note);  // a note byte in plain words: "C sharp 4", "note off"
  void focus_note_cell();                // the cursor's cell and its note for a screen reader
  void focus_table_slot();               // the table editor's selected slot for a screen reader
  std::string sound_words(int sound);    // a sound's name, or "sound N"
  std::string told_change;  // the words of a change that has no cell of its own                     // a key of note
                            // entry, read by its place where it must be
  // --- undo and redo (editor/undo.cpp) ---
  void start_song_history();                                           // the song now is where undo stops
  void record_song_change(const char* label);                          // changes since the last step become one step
  void forget_song_change();                                           // the song now, with no step: playing is no edit
  void undo_change();                                                  // Ctrl-Z: takes back the last step
  void redo_change();                                                  // Ctrl-Y: does again the last step undone
  void restore_song(const UndoHistory::Step& step, const char* verb);  // the history's song put back
  void move_cursor_to(const UndoHistory::Step& step);                  // the cursor to the first place a step changed
  // --- blocks (editor/blocks.cpp) ---
  bool block_command();                     // a block key as the first key: acts on it; false for other keys
  CellPlace cursor_place() const;           // the cursor's cell
  BlockArea marked_block() const;           // the rectangle between the corners
  BlockArea block_or_cursor_track() const;  // the marked block, else the cursor's track on the page
  bool in_marked_block(int row, int track) const;
  std::string block_size_text() const;      // "Block 4 tracks x 24 lines"
  void mark_block_corner(bool first);       // Ctrl-B, Ctrl-E: a corner at the cursor
  void copy_block();                        // Ctrl-K: the block into the clipboard
  void cut_block();                         // Ctrl-X: copied, then emptied
  void paste_block(bool mix);               // Ctrl-V over, Ctrl-O into empty cells, at the cursor
  void transpose_block(int semitones);      // Ctrl-T, Ctrl-G, Ctrl-R, Ctrl-F
  void clear_block();                       // Ctrl-W: the block's cells emptied
  void empty_cells(const BlockArea& area);  // note cells (and row commands over all tracks) to 254
  // --- click dispatcher (editor/mouse.cpp) ---
  void HIIRUMENEE();                          // HIIRUMENEE: the pattern editor's left-click dispatcher
  void run_command_column(int y);             // a click in the command column runs the command of its row
  void select_cell(int x, int y);             // a click on a note cell moves the cursor there
  void toggle_switch_at(int x);               // a click on a track's switch block toggles it
  void ask_song_name();                       // a click on the song name (or Ctrl-N) asks for a new one
  void wait_release_or_repeat(bool on_cell);  // a click waits for the button to come up, or repeats
  void drag_block();                          // a drag from the clicked cell marks a block until the button is up
  // --- list screens (editor/list_screen.cpp) ---
  // A list screen: draw, then redraw the list, then passes that hand each
  // extended key to handle_key and redraw, until ESC or the right button;
  // other plain keys go to plain_key, if there is one, and redraw too.
  void list_screen(void (Editor::*draw)(), void (Editor::*redraw)(), void (Editor::*handle_key)(),
                   void (Editor::*plain_key)() = nullptr);
  // --- arrangement (editor/arrangement.cpp) ---
  void BUILD();            // BUILD: edits the arrangement list until ESC or the right button
  void arrangement_key();  // an extended key of the arrangement editor
  void POHJAT2();          // POHJAT2: the frame and title of the arrangement editor
  void PAIVITA2();         // PAIVITA2: the twenty list lines for scroll position COUNTER1
  // --- tables and sound picker (editor/table_editor.cpp) ---
  void EXTENDED();          // EXTENDED: the table editor, on the table named by the cursor's song row
  void BANK();              // BANK: the sound picker for the selected channel of the current table
  void OPTIONS();           // OPTIONS: steps the current table's speed within 10..254
  void draw_table();        // the table editor's window
  void draw_picker_list();  // the picker's twenty lines from sound G - 1
  // --- FM voice editor (editor/voice_editor.cpp) ---
  void SOUNDEDIT();                               // SOUNDEDIT: edits the eleven voice registers of an FM channel
  void draw_voice_fields();                       // the 26 fields of channel DB's voice
  void voice_editor_key();                        // one extended key of the voice editor
  void show_note_state(const std::string& text);  // the test note's state on the status row
  void write_voice_dialog();                      // "W": writes channel DB's voice as a new sound
  bool read_sound_name(const std::string& prompt, std::string& name);  // a name typed after the prompt
  bool sound_file_exists(const std::string& dos_path);                 // whether a sound file of that path opens
  bool write_sound_files(const std::string& folder, const std::string& name, std::string& failed);  // NAME.bn0, .sbi
  void show_write_error(const std::string& file_name);  // a window with the write error
  // --- output channel mapping (editor/channel_mapping.cpp) ---
  void MIDICH();       // MIDICH: picks a track and steps its output channel
  void mapping_key();  // an extended key of the mapping screen
  void POHJAT();       // POHJAT: the legend of outputs, the mapping box and its list window
  void PAIVITA();      // PAIVITA: the sixteen mapping lines; the selected track's output blinks
  // --- MIDI programs (editor/midi_programs.cpp) ---
  void midi_programs();             // Ctrl-P: the instrument of each MIDI channel, until ESC or the right button
  void draw_midi_programs_frame();  // its frame, title, column heads and keys
  void draw_midi_program_lines();   // the sixteen channel lines
  void midi_programs_key();         // an extended key: channel, program, drums, none
  void midi_programs_plain_key();   // Enter: the channel's instrument and a note on it
  // --- page copy (editor/page_copy.cpp) ---
  void COPYAREA();   // COPYAREA: copies the editor's page onto a destination page
  void copy_page();  // copies page SIVU onto page X: switched-on tracks, then the row commands
};
