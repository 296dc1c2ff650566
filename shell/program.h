// The program: the top layer, the command loop. It runs on the virtual PC
// and touches the world only through it; the layers below are listed in
// console/console_layer.h.
#pragma once
#include "editor/editor.h"

class Program : public Editor {
 public:
  using Editor::Editor;

  // Start-up, the command loop, and the end after a confirmed quit.
  // Returns the exit code.
  int run();

  // --- main program and command loop (shell/main_program.cpp) ---
  void startup();                              // the credits and start-up work, then the introduction
  void play_command();                         // Alt-P: the stop hint, the player, the keys dropped
  void play_from_cursor_command();             // Alt-R: the player from the cursor's page
  void write_command();                        // Alt-W: the disk manager's line, then the writer
  void load_command();                         // Alt-L: the disk manager's line, then the loader on the song folder
  void table_command();                        // Alt-T: the sound folder listed, then the table editor
  void disk_manager_line(const char* action);  // the disk manager's bottom line for a write or a load
  bool command_pass();   // one pass: base screen, editor, one command; false after a confirmed quit
  void delete_dialog();  // Alt-D: asks, then resets the song
  void show_notices();   // trouble met after start-up, in a window until a key
  bool quit_dialog();    // Alt-Q: true when the quit is confirmed
  void end_screen();     // the goodbye screen
};
