// Main program: start-up, the command loop and the end of the program.
#include <algorithm>

#include "console/keys.h"
#include "shell/program.h"

int Program::run() {
  try {
    startup();
    while (command_pass()) {
    }
    end_screen();
    return 0;
  } catch (const pc::ProgramExit& exit) {
    return exit.code;
  }
}

void Program::startup() {
  con.WINDOW(1, 1, 80, 25);
  VALT = 1;
  EDITOR();
  if (!options.start_song.empty()) load_start_song();
  start_song_history();
  HVA = 1;
  con.CK();
  con.CLRSCR();
  WINDOW1();
}

namespace {

// A command of the loop: the Alt key that asks for it, its procedure,
// whether the base screen is drawn again after it, and the name of the
// change it makes for undo (none: it makes no edit to take back).
struct LoopCommand {
  uint8_t scan_code;
  void (Program::*run)();
  bool redraw;
  const char* change;
};

constexpr LoopCommand kLoopCommands[] = {
    {key::kAltW, &Program::write_command, false, nullptr},
    {key::kAltL, &Program::load_command, false, "load"},
    {key::kAltD, &Program::delete_dialog, false, "delete song"},
    {key::kAltC, &Program::COPYAREA, true, "page copy"},
    {key::kAltB, &Program::BUILD, true, "arrangement"},
    {key::kAltM, &Program::MIDICH, true, "routing"},
    {key::kAltP, &Program::play_command, false, "change"},
    {key::kAltR, &Program::play_from_cursor_command, false, "change"},
    {key::kAltS, &Program::SOUNDEDIT, true, "voices"},
    {key::kAltT, &Program::table_command, false, "tables"},
    {key::kAltO, &Program::OPTIONS, true, "table speed"},
};

}  // namespace

// One pass of the command loop: the base screen, the pattern editor, and
// the command of the key it hands back. Runs at most one command.
bool Program::command_pass() {
  autosave_if_due();
  INITIALIZE();
  con.CK();
  con.TEXTCOLOR(15);
  con.TEXTBACKGROUND(0);
  con.GOTOXY(30, 1);
  // The name line ends at the row's end, so a long name never wraps.
  con.write((" Song name for edit : " + NAME).substr(0, 50));
  con.CLREOL();
  con.GOTOXY(1, 25);
  con.write(std::string("[PgUp/PgDn]-Page [") + char(27) + char(24) + char(25) + char(26) +
            "]-Move cursor  [Home]-First note            [ALT+Q] Quit");
  con.CLREOL();
  show_notices();
  EDIT1();
  const uint8_t command = CH;
  if (command == key::kAltQ) return !quit_dialog();
  const char* change = "change";
  for (const LoopCommand& c : kLoopCommands) {
    if (c.scan_code != command) continue;
    (this->*c.run)();
    if (c.redraw) INITIALIZE();
    change = c.change;
    break;
  }
  if (change == nullptr) {
    forget_song_change();
  } else {
    record_song_change(change);
  }
  return true;
}

// The bottom line of the disk manager for a write or a load.
void Program::disk_manager_line(const char* action) {
  con.WINDOW(1, 1, 80, 25);
  con.GOTOXY(1, 25);
  con.CLREOL();
  con.write(Console::padded(std::string(" Disk manager for music editor  ") + action, 75));
}

void Program::write_command() {
  disk_manager_line("Write File");
  DISKW();
}

void Program::load_command() {
  RDI = ".sod";
  PATH = song_folder();
  disk_manager_line("Load File");
  DISKL();
}

void Program::play_from_cursor_command() {
  start_at_cursor_page();
  play_command();
}

void Program::table_command() {
  PATH = sound_folder();
  RDI = ".bn0";
  HITTO();
  DIRRILENKKI();
  EXTENDED();
}

void Program::play_command() {
  con.TEXTBACKGROUND(0);
  con.CLREOL();
  con.WINDOW(1, 1, 80, 25);
  con.GOTOXY(1, 1);
  con.CLREOL();
  con.write(" ESC - stop play... ");
  con.GOTOXY(1, 25);
  con.CLREOL();
  const auto switches = ONOFF;
  play_keeping_clean();
  // Playing loads the tables' voices and speed: no edit to take back. What
  // a live play changed (notes from the MIDI keyboard, track switches) is
  // a step of its own.
  if (recorded_live)
    record_song_change("live recording");
  else if (!(ONOFF == switches))
    record_song_change("track switch");
  else
    forget_song_change();
  PG = 1;
  // A play the guard did not start leaves no start behind for the next.
  start_entry = 1;
  solo_page = 0;
  con.CK();
}

// Reads one answer key; an extended key is read whole, so its scan code is
// not left behind to be taken as the next key.
static uint8_t read_answer(Console& con) {
  uint8_t answer = con.READKEY();
  if (answer == 0) {
    con.READKEY();
    return 0;
  }
  return Console::upcase(answer);
}

// Trouble met after start-up (a sound card that stopped answering while a
// song played, sound files skipped by a delete's reload) is shown in a
// window over the base screen until a key is pressed; the key is used up.
void Program::show_notices() {
  if (notices.empty()) return;
  const int lines = static_cast<int>(std::min<size_t>(notices.size(), 8));
  framed_window(2, 8, 79, static_cast<uint8_t>(11 + lines), 4, 7);
  for (int i = 0; i < lines; ++i) {
    const std::string& line = notices[static_cast<size_t>(i)];
    const size_t start = line.find_first_not_of(' ');
    con.writeln(" " + line.substr(start == std::string::npos ? line.size() : start).substr(0, 74));
  }
  con.write(" Press any key to continue");
  notices.clear();
  read_answer(con);
  INITIALIZE();
  con.CK();
}

void Program::delete_dialog() {
  framed_window(9, 9, 36, 14, 0, 7);
  con.GOTOXY(1, 2);
  con.writeln(" Delete ? Are you sure !");
  CH = read_answer(con);
  if (CH != 'Y') return;
  con.write(" I destroy everything...");
  con.DELAY(1000);
  NOLLAUS();
  sound_new_song();
  // A new song: no name of its own, no file of its own.
  song_named = false;
  own_song_file.clear();
  // The reset forgets the mouse; it is still there, so take it back.
  A = ALUSTAHIIRI() != 0 ? 1 : 0;
}

bool Program::quit_dialog() {
  framed_window(9, 6, 79, 18, 128, 4);
  for (int i = 0; i < 4; ++i) con.writeln();
  con.writeln("                           TERMINATE PROGRAM");
  con.writeln();
  con.writeln("                      Are you really sure ? (Y/N)");
  con.CK();
  CH = read_answer(con);
  return CH == 'Y';
}

void Program::end_screen() {
  con.WINDOW(1, 1, 80, 25);
  con.TEXTCOLOR(15);
  con.TEXTBACKGROUND(0);
  con.CLRSCR();
  for (int i = 0; i < 5; ++i) con.writeln();
  con.writeln("                               Bye bye.... ");
  con.writeln();
  con.writeln();
}
