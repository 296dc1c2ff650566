// Fixed screens: credits, introduction and help.
#include "screens/fixed_screens.h"

#include <algorithm>
#include <array>

#include "formats/song_image.h"

namespace {

constexpr int kFirstNoticeRow = 20;  // two rows below the mouse line
constexpr unsigned kTroubleNoticeMs = 3000;
constexpr size_t kNoticeIndent = 28;  // as the device lines
// The shortest time a device notice is on the screen: those that the
// introduction shows again stay there until a key.
constexpr double kDeviceNoticeMs = 2000;
// Rows the introduction's frame leaves free for the device notices.
constexpr std::array<int, 4> kIntroNoticeRows = {1, 2, 24, 25};

constexpr std::array<const char*, 21> kHelpRows = {
    " EDITOR:",
    "                                |  You can use microsoft compatible",
    " ALT Q   - Quit program         |  mouse too. Program check it",
    " A...G   - Note value           |  automatically.",
    " 0...7   - Octave               |  When you use mouse, you should",
    "   \".\"   - Note continue        |  know, that Sambrelovintrax 0.2",
    " Space   - Note off             |  version not use mouse on every",
    " F1..F10 - On/Off 1-10          |  functions !",
    " Sft -\"- - On/Off 11-16         |",
    " Home    - First note           |  Alt M  - Output channels",
    " Insert  - Table On/Off         |  Alt O  - Table speed range",
    " PgUp    - Page reverse         |  Alt R  - Play from this page",
    " PgDn    - Page forward         |  Ctrl P - MIDI programs",
    " Alt B   - Goto build           |  Block, Ctrl: B/E corners U unmark",
    " Alt C   - Goto copy \"ON\" chs.  |  K copy, X cut, V paste, O mix,",
    " Alt D   - Delete song (memory) |  T/G semitone, R/F octave up/down,",
    " Alt L   - Load song            |  W clear. A mouse drag marks too.",
    " Alt P   - Play song            |",
    " Alt T   - Goto table     ______|______  Ctrl Z/Y - Undo/Redo",
    " Alt W   - Save song      |   E S C    |  Ctrl N   - New song name",
    " Alt S   - Sound edit     |  E X I T   |",
};

}  // namespace

// A new song sounds from the first note: the channels take the voices of
// table 1, as a table change to it would load them. The song is as clean
// as the reset left it.
void FixedScreens::sound_new_song() {
  load_table_voices();
  G = 1;
  X6 = 1;
  mark_song_clean();
}

// EDITOR: the credits screen, then the start-up work that writes on it:
// configuration, reset, mouse detection, keyboard flush.
void FixedScreens::EDITOR() {
  credits_screen();
  // Which outputs are in use stands below the mouse line all through the
  // countdown.
  int row = kFirstNoticeRow;
  for (const std::string& line : options.device_notices) write_notice(row++, line);
  const double notices_shown_ms = pc.now_ms();
  LOADER2();
  NOLLAUS();
  tell_of_newer_rescue();
  sound_new_song();
  NAPPAAHIIRI();
  // Trouble met on the way (no sound card answering, sound files skipped)
  // stays up long enough to be read.
  for (const std::string& line : notices) write_notice(row++, line);
  if (!notices.empty()) {
    con.DELAY(kTroubleNoticeMs);
  } else if (options.device_notices.size() > kIntroNoticeRows.size()) {
    // More than the introduction has room for: they stay here a while
    // (a quick start has had no countdown to read them in).
    const double shown_ms = pc.now_ms() - notices_shown_ms;
    if (shown_ms < kDeviceNoticeMs) con.DELAY(static_cast<unsigned>(kDeviceNoticeMs - shown_ms));
  }
  notices.clear();
  con.CK();
}

// The rescue an earlier run left: RESCUE.sod, or a whole temporary of a
// rescue that a kill stopped before it took the name (RESCUE.tmp...),
// whichever changed last; its file name, empty when there is none.
static std::string last_rescue(const pc::Drives& drives, const std::string& folder,
                               const std::vector<pc::DirEntry>& songs, int64_t& changed_ns) {
  const std::string rescue_file = std::string(song_image::kRescueName) + ".SOD";
  std::string found;
  for (const pc::DirEntry& song : songs) {
    if (song.name == rescue_file) {
      found = song.name;
      changed_ns = song.modified_ns;
    }
  }
  for (const pc::DirEntry& left : drives.find(folder + song_image::kRescueName + ".TMP*", 0)) {
    if (!found.empty() && left.modified_ns <= changed_ns) continue;
    std::vector<uint8_t> bytes;
    if (drives.read(folder + left.name, bytes, song_image::kLongestFileBytes + 1) != pc::FileStatus::kOk) continue;
    if (song_image::check(bytes) != song_image::Status::kOk) continue;
    found = left.name;
    changed_ns = left.modified_ns;
  }
  return found;
}

// At start-up: a rescue file newer than every written song holds changes
// that were never written; the user is told where they are. Times are the
// host's own, to the nanosecond: a rescue made within a DOS time's two
// seconds of the last write is still newer. This run's autosaves go to
// RESCUE.sod too, and a song's versions go after ten, so the earlier run's
// rescue is first kept apart under a name of its own (RESCUE1, RESCUE2,
// ...), which no write of this run touches.
void FixedScreens::tell_of_newer_rescue() {
  const std::string folder = DAR + ":\\editor\\songdata\\";
  const std::vector<pc::DirEntry> songs = pc.drives.find(folder + "*.sod", 0);
  const std::string rescue_file = std::string(song_image::kRescueName) + ".SOD";
  int64_t newest_written_ns = 0, rescue_ns = 0;
  for (const pc::DirEntry& song : songs)
    if (song.name != rescue_file) newest_written_ns = std::max(newest_written_ns, song.modified_ns);
  const std::string rescue = last_rescue(pc.drives, folder, songs, rescue_ns);
  if (rescue.empty() || rescue_ns <= newest_written_ns) return;
  std::string kept = song_image::kRescueName;
  for (int n = 1; n <= song_image::kKeptRescues; ++n) {
    const std::string name = kept + std::to_string(n);
    if (pc.drives.stat(folder + name + ".sod").exists) continue;
    if (pc.drives.rename(folder + rescue, folder + name + ".sod").ok()) kept = name;
    break;
  }
  const std::string indent(kNoticeIndent, ' ');
  notices.push_back(indent + "Unsaved changes were rescued to " + kept + ".sod:");
  notices.push_back(indent + "Alt-L and pick " + kept + " to load them.");
}

// A start-up notice on its own row, never on the last one (a line end
// there would scroll the credits away).
void FixedScreens::write_notice(int row, const std::string& line) {
  if (row >= 25) return;
  const int column = con.WHEREX(), line_row = con.WHEREY();
  con.GOTOXY(1, row);
  con.write(line.substr(0, 79));
  con.GOTOXY(column, line_row);
}

void FixedScreens::credits_screen() {
  con.CLRSCR();
  con.TEXTCOLOR(15);
  con.TEXTBACKGROUND(1);
  con.GOTOXY(1, 1);
  con.CLREOL();
  con.GOTOXY(37, 1);
  con.write("Welcome to");
  con.GOTOXY(1, 2);
  con.CLREOL();
  con.writeln(Console::padded(std::string(31, ' ') + "Sambrelovintrax", 72));
  con.TEXTCOLOR(4);
  con.TEXTBACKGROUND(0);
  con.writeln();
  con.writeln("                                 Version 0.3");
  con.TEXTCOLOR(10);
  con.writeln();
  con.writeln("                   Written by the Sambrelovintrax developers");
  con.writeln();
  con.writeln("                                 With thanks to");
  con.writeln();
  con.writeln("                   every musician who tried the early versions,");
  con.writeln("                   everyone who keeps old sound cards singing,");
  con.writeln("                   and you, for making music with it.");
  con.writeln();
  con.TEXTCOLOR(15);
  con.writeln();
}

// WINDOW1: the introduction window; returns when a key waits, unread.
void FixedScreens::WINDOW1() {
  framed_window(2, 3, 60, 23, 15, 1);
  con.GOTOXY(1, 1);
  const std::array<const char*, 18> rows = {
      "",
      "  This program is so beautiful...",
      "  You can use (max) 11 Sound Blaster channel and",
      "  4 MIDI channel together.",
      "  You can also use only Midi, when you have 16 channel",
      "  to use with Midi !!!",
      "  Program use Sound Blaster with I/O address 220 Hex.",
      "",
      "",
      "",
      "  I hope, that you have fun time with this editor.",
      "",
      "",
      "",
      "  Made by the Sambrelovintrax developers.",
      "",
      "",
      "         Press any key to continue...",
  };
  for (const char* row : rows) con.writeln(Console::padded(row, 55));
  intro_notices();
  // Read once as a whole: the credits, the notices and the introduction.
  con.FOCUS(con.WHEREX(), con.WHEREY(), con.screen_words());
  while (!con.KEYPRESSED()) {
  }
}

// The device notices stay readable until the introduction's key: below its
// frame (rows 24 and 25), and with more than two also above it.
void FixedScreens::intro_notices() {
  const std::vector<std::string>& lines = options.device_notices;
  if (lines.empty()) return;
  con.WINDOW(1, 1, 80, 25);
  con.TEXTCOLOR(7);
  con.TEXTBACKGROUND(0);
  const size_t first_row = lines.size() <= 2 ? 2 : 0;
  for (size_t i = 0; i < lines.size() && first_row + i < kIntroNoticeRows.size(); ++i) {
    con.GOTOXY(1, kIntroNoticeRows[first_row + i]);
    con.write(lines[i].substr(0, 79));  // never the last column of row 25: no scroll
  }
  con.WINDOW(3, 4, 59, 22);
}

// HELP: the editor's key list; returns after Esc with VA = 0. Every other
// key is read and ignored.
void FixedScreens::HELP() {
  FRAMEWINDOW(8, 2, 80, 24, 0);
  con.GOTOXY(36, 1);
  con.write("HELP");
  con.WINDOW(9, 3, 79, 23);
  con.TEXTCOLOR(14);
  con.TEXTBACKGROUND(9);
  con.CLRSCR();
  con.writeln(Console::padded(kHelpRows[0], 68));
  con.TEXTCOLOR(0);
  for (size_t row = 1; row < kHelpRows.size(); ++row) {
    // A line end after the window's last row would scroll it.
    if (row + 1 < kHelpRows.size()) {
      con.writeln(Console::padded(kHelpRows[row], 68));
    } else {
      con.write(Console::padded(kHelpRows[row], 68));
    }
  }
  while (Console::upcase(con.READKEY()) != 27) {
  }
  VA = 0;
}
