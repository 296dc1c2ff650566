// Song files: the loader with its file picker, the writer with its older
// versions, and the rescue file written by the autosave and when the
// program ends with unsaved changes.
#include <algorithm>
#include <initializer_list>

#include "console/keys.h"
#include "formats/song_image.h"
#include "songfiles/song_files.h"

namespace {

constexpr uint8_t kBlink = 128;
constexpr size_t kLongestTypedName = 12;  // room on the status line; longer is refused anyway

// A name that is safe as the name part of a DOS path: one to eight
// characters, no separators, drive colon, dot or control characters.
bool safe_name_part(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '\\' || c == '/' || c == ':' || c == '.') return false;
  }
  return true;
}

// How many numbered versions a song file keeps besides NAME.bak.
constexpr int kNumberedVersions = 9;

// The name of a song file's older version: 0 is NAME.bak, n the numbered
// NAME.b01 .. NAME.b09 (b01 the newest). None of them ends in ".sod", so no
// listing of songs shows them.
std::string version_path(const std::string& folder, const std::string& name, int n) {
  if (n == 0) return folder + name + ".bak";
  return folder + name + (n < 10 ? ".b0" : ".b") + std::to_string(n);
}

// The versions a write moved one number on to make room for a new
// NAME.bak: numbers lowest .. top - 1 went to lowest + 1 .. top, and the
// oldest (NAME.b09) was set aside as NAME.b10 when no number was free.
struct VersionRoom {
  int lowest = 0;
  int top = 0;
  bool oldest_set_aside = false;
};

// Puts the versions back where they were: the write that needed the room
// failed, and must cost none of them.
void give_back_room(const pc::Drives& drives, const std::string& folder, const std::string& name,
                    const VersionRoom& room) {
  for (int n = room.lowest; n < room.top; ++n)
    drives.rename(version_path(folder, name, n + 1), version_path(folder, name, n));
  if (room.oldest_set_aside)
    drives.rename(version_path(folder, name, kNumberedVersions + 1), version_path(folder, name, kNumberedVersions));
}

// Makes room for a new NAME.bak: the versions below the first free number
// move one number on (none when NAME.bak is free). Nothing moves when there
// is no NAME.sod to become the new backup. False with the error when a
// version cannot move; then all are back where they were.
bool make_version_room(const pc::Drives& drives, const std::string& folder, const std::string& name, VersionRoom& room,
                       pc::WriteResult& error) {
  if (!drives.stat(folder + name + ".sod").exists) return true;
  int first_free = 0;
  while (first_free < kNumberedVersions && drives.stat(version_path(folder, name, first_free)).exists) ++first_free;
  room = {first_free, first_free, false};
  if (first_free == kNumberedVersions && drives.stat(version_path(folder, name, kNumberedVersions)).exists) {
    drives.remove(version_path(folder, name, kNumberedVersions + 1));  // left by a write that never ended
    error =
        drives.rename(version_path(folder, name, kNumberedVersions), version_path(folder, name, kNumberedVersions + 1));
    if (!error.ok()) return false;
    room.oldest_set_aside = true;
  }
  for (int n = first_free - 1; n >= 0; --n) {
    error = drives.rename(version_path(folder, name, n), version_path(folder, name, n + 1));
    if (!error.ok()) {
      give_back_room(drives, folder, name, room);
      return false;
    }
    room.lowest = n;
  }
  return true;
}

// Replaces NAME.sod in a DOS folder so that a failure at any moment leaves
// the old or the new file whole: the older versions move one place on, the
// new song goes to NAME.tmp, is flushed, the old file is kept as NAME.bak,
// and NAME.tmp is renamed over NAME.sod. A write that fails puts the older
// versions back, so trying again costs none. On success store_path is the
// file written.
bool save_song(const pc::Drives& drives, const std::string& folder, const std::string& name,
               const std::vector<uint8_t>& bytes, std::string& store_path, pc::WriteResult& error) {
  const std::string target = folder + name + ".sod";
  auto resolved = drives.resolve(target);
  if (!drives.is_directory(folder) || !resolved) {
    error = {pc::FileStatus::kMissing, "the song folder " + folder + " is missing"};
    return false;
  }
  // A song file the user made read-only is kept as it is: not replaced,
  // nor given a backup.
  if (drives.stat(target).read_only) {
    error = {pc::FileStatus::kFailed, target + " is read-only", std::errc::permission_denied};
    return false;
  }
  VersionRoom room;
  if (!make_version_room(drives, folder, name, room, error)) return false;
  // A rescue file is the program's own: a link in its place is replaced,
  // never followed. A song's link is followed where it stays on the drive.
  const pc::LinkRule links{!song_image::is_rescue_name(name), {}};
  const pc::WriteResult written =
      drives.replace(target, bytes, {folder + name + ".tmp", version_path(folder, name, 0), links});
  if (!written.ok()) {
    give_back_room(drives, folder, name, room);
    error = written;
    if (written.status == pc::FileStatus::kMissing) error.error = "the song folder " + folder + " is missing";
    return false;
  }
  if (room.oldest_set_aside) drives.remove(version_path(folder, name, kNumberedVersions + 1));
  store_path = *resolved;
  return true;
}

// The line of the write-error window that says why, for the failures a
// user can do something about; nullptr for the others.
const char* write_error_reason(std::errc cause) {
  switch (cause) {
    case std::errc::file_too_large:
      return " file too large";
    case std::errc::no_space_on_device:
      return " disk full";
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return " access denied";
    case std::errc::read_only_file_system:
      return " disk is read-only";
    default:
      return nullptr;
  }
}

// The write-error window's words for why a song file could not be
// written: a file the user made read-only, or write_error_reason.
const char* write_error_words(const pc::Drives& drives, const std::string& target, std::errc cause) {
  if (drives.stat(target).read_only) return " file is read-only";
  return write_error_reason(cause);
}

}  // namespace

// Reads a song file whole, at most one byte more than the longest padded
// song file, so an overlong one still shows as overlong.
bool SongFiles::read_song_file(const std::string& dos_path, std::vector<uint8_t>& bytes,
                               song_image::Status& status) const {
  if (pc.drives.stat(dos_path).size > song_image::kLongestFileBytes) {
    status = song_image::Status::kTooLong;
    return true;
  }
  if (pc.drives.read(dos_path, bytes, song_image::kLongestFileBytes + 1) != pc::FileStatus::kOk) return false;
  status = song_image::check(bytes);
  return true;
}

// The song file into the song variables, the table 1 and the voices of
// channels 1..9 in order (DB is left at 10); the MIDI channels hear their
// instruments.
song_image::Status SongFiles::take_song_file(const std::vector<uint8_t>& bytes, const std::string& name) {
  const song_image::Status status = song_image::decode(bytes, *this, *this);
  if (status != song_image::Status::kOk) return status;
  NAME = name;
  TABLE = 1;
  for (DB = 1; DB <= 9; ++DB) {
    set_ofs();
    DELLAAFM();
  }
  send_midi_instruments();
  return status;
}

// The small window of the loader and the writer: a title, the song's name
// and a blinking status line.
static void song_window(SongFiles& p, const char* title, const std::string& name, const char* status) {
  p.framed_window(19, 9, 39, 18, 0, 7);
  p.con.GOTOXY(1, 2);
  p.con.write(title);
  p.con.TEXTCOLOR(6);
  p.con.GOTOXY(1, 4);
  p.con.write("      " + name);
  p.con.TEXTCOLOR(9 + kBlink);
  p.con.GOTOXY(1, 6);
  p.con.write(status);
}

// A notice in the song window on light grey from row 3 on, red blinking
// unless told otherwise; waits for a key (left unread) or the right mouse
// button.
static void song_notice(SongFiles& p, std::initializer_list<std::string> lines, uint8_t colour = 4 + kBlink) {
  p.con.TEXTBACKGROUND(7);
  p.con.TEXTCOLOR(colour);
  p.con.CLRSCR();
  int row = 3;
  for (const std::string& line : lines) {
    p.con.GOTOXY(1, row++);
    p.con.write(line);
  }
  p.con.GOTOXY(1, row++);
  p.con.write(" Press any key ");
  p.con.GOTOXY(1, row);
  p.con.write(" to continue ");
  do {
    p.N2 = 0;
    if (p.A == 1) p.LUETILA(p.HX, p.HY, p.N1, p.N2);
  } while (!p.con.KEYPRESSED() && p.N2 != 1);
}

// After a load: a rescued song is no song of its own yet (its first write
// asks for a name, so it is not written back over the rescue file); any
// other is written back to its own file without asking.
void SongFiles::take_ownership_of_loaded_song(const std::string& name) {
  const bool rescued = song_image::is_rescue_name(name);
  song_named = !rescued;
  own_song_file = rescued ? "" : name;
  mark_song_clean();
}

void SongFiles::load_start_song() {
  const std::string name = Console::upcase_all(options.start_song);
  std::vector<uint8_t> bytes;
  song_image::Status status = song_image::Status::kOk;
  if (!safe_name_part(name) || !read_song_file(song_folder() + name + ".sod", bytes, status)) {
    notices.push_back("Song " + name + ".sod could not be read");
  } else if (status != song_image::Status::kOk || take_song_file(bytes, name) != song_image::Status::kOk) {
    notices.push_back("Song " + name + ".sod is damaged or no song");
  } else {
    take_ownership_of_loaded_song(name);
  }
}

// Reads the song file of a listed name into the song, or shows why not.
static void load_listed_song(SongFiles& p, const std::string& name) {
  song_window(p, " -  LOAD  MUSIC  -", name, "    Reading...");
  std::vector<uint8_t> bytes;
  song_image::Status status = song_image::Status::kOk;
  if (!safe_name_part(name) || !p.read_song_file(p.song_folder() + name + ".sod", bytes, status)) {
    song_notice(p, {" Missing path or", " disk error ..."});
    return;
  }
  if (status != song_image::Status::kOk || p.take_song_file(bytes, name) != song_image::Status::kOk) {
    song_notice(p, {" Damaged file or", " not a song ..."});
    return;
  }
  p.take_ownership_of_loaded_song(name);
  if (const size_t surplus = song_image::surplus_bytes(bytes); surplus > 0)
    song_notice(p, {" Song loaded;", " padding of " + std::to_string(surplus), " bytes ignored"}, 1);
}

// DISKL: picks a song file from the song folder and loads it. The song in
// memory changes only when a whole, well-formed file has been read.
void SongFiles::DISKL() {
  framed_window(9, 2, 31, 23, 0, 7);
  PATH = song_folder();
  RDI = ".sod";
  HITTO();
  DIRRILENKKI();

  int16_t y = 1;
  bool accepted = false;
  while (true) {
    con.GOTOXY(1, 1);
    con.TEXTBACKGROUND(7);
    con.CLREOL();
    con.TEXTCOLOR(1);
    con.write("  " + DIRRI[static_cast<size_t>(y - 1)]);
    for (int row = 2; row <= 19; ++row) {
      con.GOTOXY(1, row);
      con.TEXTBACKGROUND(1);
      con.CLREOL();
      con.TEXTCOLOR(15);
      con.write("  " + DIRRI[static_cast<size_t>(y + row - 2)]);
    }
    con.GOTOXY(1, 20);
    con.TEXTBACKGROUND(7);
    con.CLREOL();
    con.TEXTCOLOR(1);
    con.write(std::string(" Use ") + char(24) + char(25));
    CH = con.READKEY();
    if (CH == 0) {
      CH = con.READKEY();
      if (CH == key::kDown) ++y;
      if (CH == key::kUp) --y;
      if (y < 1) y = 1;
      if (y > 200) y = 200;
    } else if (CH == key::kEsc) {
      break;
    } else if (CH == key::kEnter) {
      accepted = true;
      break;
    }
  }
  if (accepted)
    load_listed_song(*this, DIRRI[static_cast<size_t>(y - 1)].empty() ? "temp" : DIRRI[static_cast<size_t>(y - 1)]);
  INITIALIZE();
}

// The status line of the writer: the row cleared and a text at its start.
static void status_line(SongFiles& p, const std::string& text) {
  p.con.WINDOW(1, 1, 80, 25);
  p.con.TEXTCOLOR(15);
  p.con.TEXTBACKGROUND(0);
  p.con.GOTOXY(1, 25);
  p.con.CLREOL();
  p.con.write(text);
}

// Asks for the song's name on the status line, as a click on the song name
// does, until it is one a song file can have; false on Esc.
bool SongFiles::ask_name_for_write() {
  std::string prompt = " New song name : ";
  for (;;) {
    status_line(*this, prompt);
    std::string typed;
    if (!con.read_line(typed, kLongestTypedName)) return false;
    if (song_image::is_name_for_a_song(typed)) {
      NAME = typed;
      return true;
    }
    prompt = song_image::is_rescue_name(typed) ? " That name is kept for rescues.  New song name : "
                                               : " 1 to 8 letters or digits.  New song name : ";
  }
}

// Whether NAME.sod may be written: it is the song's own file (loaded or
// written under that name in this run), or there is none, or the user
// says so.
bool SongFiles::may_write_over() {
  if (Console::upcase_all(NAME) == Console::upcase_all(own_song_file)) return true;
  if (!pc.drives.stat(song_folder() + NAME + ".sod").exists) return true;
  status_line(*this, " " + NAME + ".sod exists. Overwrite? (Y/N) ");
  con.FOCUS(con.WHEREX(), con.WHEREY(), "Overwrite " + NAME + "? Yes or no");
  uint8_t answer = con.READKEY();
  if (answer == 0) con.READKEY();
  return Console::upcase(answer) == 'Y';
}

// DISKW: writes the song as NAME.sod in the song folder. A song that has
// never been named is named first, and another song's file is written over
// only when the user agrees (else the name is asked again; Esc writes
// nothing). The older file is kept as NAME.bak and the versions before it
// as NAME.b01 .. NAME.b09; a failed write leaves the old files and the song
// as they were.
void SongFiles::DISKW() {
  bool named = song_named && song_image::is_name_for_a_song(NAME);
  for (;;) {
    if (!named && !ask_name_for_write()) {
      INITIALIZE();
      return;
    }
    if (may_write_over()) break;
    named = false;
  }
  song_named = true;
  song_window(*this, " - WRITE  MUSIC  -", NAME, "    Writing...");
  const std::vector<uint8_t> bytes = song_image::encode(*this, *this);
  std::string written;
  pc::WriteResult error;
  if (!save_song(pc.drives, song_folder(), NAME, bytes, written, error)) {
    if (const char* reason = write_error_words(pc.drives, song_folder() + NAME + ".sod", error.cause)) {
      song_notice(*this, {" Write error ...", reason, " song not saved"});
    } else {
      song_notice(*this, {" Write error ...", " song not saved"});
    }
    INITIALIZE();
    return;
  }
  own_song_file = NAME;
  LOPPU = bytes[song_image::kPageCountOffset];
  mark_song_clean();
  INITIALIZE();
}

// Writes the song in memory to RESCUE.sod in the song folder, the older
// rescue files kept as versions the way a song's are.
bool SongFiles::write_rescue(std::string& message) {
  pc::WriteResult error;
  return write_rescue(message, error);
}

bool SongFiles::write_rescue(std::string& message, pc::WriteResult& error) {
  const std::string folder = song_folder();
  std::string written;
  const std::vector<uint8_t> image = song_image::encode(*this, *this);
  if (!save_song(pc.drives, folder, song_image::kRescueName, image, written, error)) {
    message = "the unsaved song could not be rescued: " + error.error;
    return false;
  }
  rescued_song_image = image;
  message = "the unsaved song was saved as " + folder + song_image::kRescueName + ".sod (" + written + ")";
  return true;
}

// Between passes of the command loop and of the pattern editor, so after
// every change: the song that a rescue would write is handed to the drive,
// which writes it if the program crashes. A song that needs no rescue
// hands over nothing. The song is compared, not re-sent, on passes with no
// change.
void SongFiles::keep_rescue_ready() {
  std::vector<uint8_t> image;
  if (!clean_song_image.empty()) image = song_image::encode(*this, *this);
  if (image == clean_song_image || image == rescued_song_image) image.clear();
  if (image == crash_copy_image) return;
  crash_copy_image = image;
  const std::string folder = song_folder();
  const std::string name = song_image::kRescueName;
  pc::CrashCopy copy{folder + name + ".sod", folder + name + ".tmp", {}, image, {}};
  for (int n = 0; n <= kNumberedVersions; ++n) copy.versions.push_back(version_path(folder, name, n));
  if (auto resolved = pc.drives.resolve(copy.path))
    copy.message = "the unsaved song was saved as " + copy.path + " (" + *resolved + ")";
  pc.drives.keep_for_crash(copy);
}

// Between passes of the command loop and of the pattern editor: once the
// autosave interval has passed since the last look, a song with changes
// that are neither written nor rescued yet goes to the rescue file. A
// failure is told once, until an autosave succeeds again: its cause at
// once in the words of the write-error window, where the song is edited
// and back in the command loop; the host's paths go to the error log.
void SongFiles::autosave_if_due() {
  keep_rescue_ready();
  if (options.autosave_ms <= 0) return;
  const double now_ms = pc.now_ms();
  if (now_ms < next_autosave_ms) return;
  next_autosave_ms = now_ms + options.autosave_ms;
  if (!song_needs_rescue()) return;
  std::string message;
  pc::WriteResult error;
  if (write_rescue(message, error)) {
    autosave_failed = false;
    return;
  }
  if (autosave_failed) return;
  autosave_failed = true;
  const std::string rescue_file = song_folder() + song_image::kRescueName + ".sod";
  const char* reason = write_error_words(pc.drives, rescue_file, error.cause);
  const std::string cause = reason ? reason + 1 : "write error";
  autosave_trouble = "No autosave: " + cause;
  notices.push_back("Autosave failed: the unsaved song could not be rescued: " + cause);
  error_log.push_back("autosave failed: " + message);
}
