// FM voice editor.
#include <vector>

#include "console/keys.h"
#include "editor/editor.h"

namespace {

// How a field shows its bits of the register byte.
enum class Shows {
  kOnWhenSet,   // one bit: set " On  ", clear " Off "
  kOffWhenSet,  // one bit: set " Off ", clear " On  "
  kNumber,      // (byte >> shift) & mask in decimal
};

struct Field {
  int column, row;
  const char* label;
  int slot;
  Shows shows;
  int shift;
  int mask;
};

constexpr Field kFields[] = {
    {2, 2, " Modulator amplitude      : ", 1, Shows::kOnWhenSet, 7, 1},
    {40, 2, " Carrier amplitude        : ", 2, Shows::kOnWhenSet, 7, 1},
    {2, 3, " Modulator vibrato        : ", 1, Shows::kOnWhenSet, 6, 1},
    {40, 3, " Carrier vibrato          : ", 2, Shows::kOnWhenSet, 6, 1},
    {2, 4, " Modulator auto off       : ", 1, Shows::kOffWhenSet, 5, 1},
    {40, 4, " Carrier auto off         : ", 2, Shows::kOffWhenSet, 5, 1},
    {2, 5, " Modulator envelop scaling: ", 1, Shows::kOffWhenSet, 4, 1},
    {40, 5, " Carrier envelop scaling  : ", 2, Shows::kOffWhenSet, 4, 1},
    {2, 6, " Modulator multiplier     : ", 1, Shows::kNumber, 0, 15},
    {40, 6, " Carrier multiplier       : ", 2, Shows::kNumber, 0, 15},
    {2, 8, " Modulator volume         : ", 3, Shows::kNumber, 0, 63},
    {40, 8, " Carrier volume           : ", 4, Shows::kNumber, 0, 63},
    {2, 9, " Modulator scaling level  : ", 3, Shows::kNumber, 6, 3},
    {40, 9, " Carrier scaling level    : ", 4, Shows::kNumber, 6, 3},
    {2, 11, " Modulator attack rate    : ", 5, Shows::kNumber, 4, 15},
    {40, 11, " Carrier attack rate      : ", 6, Shows::kNumber, 4, 15},
    {2, 12, " Modulator decay rate     : ", 5, Shows::kNumber, 0, 15},
    {40, 12, " Carrier decay rate       : ", 6, Shows::kNumber, 0, 15},
    {2, 14, " Modulator sustain level  : ", 7, Shows::kNumber, 4, 15},
    {40, 14, " Carrier sustain level    : ", 8, Shows::kNumber, 4, 15},
    {2, 15, " Modulator release rate   : ", 7, Shows::kNumber, 0, 15},
    {40, 15, " Carrier release rate     : ", 8, Shows::kNumber, 0, 15},
    {2, 17, " Modulator waves          : ", 9, Shows::kNumber, 0, 3},
    {40, 17, " Carrier waves            : ", 10, Shows::kNumber, 0, 3},
    {2, 19, " Voice feedback           : ", 11, Shows::kOnWhenSet, 0, 1},
    {40, 19, " Feedback point           : ", 11, Shows::kNumber, 1, 7},
};

std::string field_value(const Field& field, uint8_t byte) {
  const int bits = (byte >> field.shift) & field.mask;
  switch (field.shows) {
    case Shows::kOnWhenSet:
      return bits ? " On  " : " Off ";
    case Shows::kOffWhenSet:
      return bits ? " Off " : " On  ";
    case Shows::kNumber:
      break;
  }
  return " " + std::to_string(bits) + "  ";
}

constexpr int kStatusRow = 21;  // window row of the channel number and note state
constexpr size_t kLongestName = 8;
constexpr size_t kLongestTyped = 12;  // room to see a name that is too long
constexpr size_t kSoundFileSize = 52;

bool is_sound_name(const std::string& name) {
  if (name.empty() || name.size() > kLongestName) return false;
  for (char c : name) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
  }
  return true;
}

std::string upper_case(std::string text) {
  for (char& c : text) c = static_cast<char>(Console::upcase(static_cast<uint8_t>(c)));
  return text;
}

// A sound file in the SBI layout: signature, 32-byte name, the eleven voice
// bytes, zeros up to 52 bytes.
std::vector<uint8_t> sound_file_bytes(const std::string& name, const VoiceRegisters& voice) {
  std::vector<uint8_t> bytes(kSoundFileSize, 0);
  bytes[0] = 'S';
  bytes[1] = 'B';
  bytes[2] = 'I';
  bytes[3] = 0x1A;
  for (size_t i = 0; i < name.size(); ++i) bytes[4 + i] = static_cast<uint8_t>(name[i]);
  for (int k = 1; k <= 11; ++k) bytes[35 + k] = voice[k];
  return bytes;
}

}  // namespace

// SOUNDEDIT: edits the eleven voice registers of an FM channel, reloading
// the channel on every pass; PgUp/PgDn key a test note on and off.
void Editor::SOUNDEDIT() {
  con.WINDOW(1, 1, 80, 25);
  con.GOTOXY(1, 1);
  con.write(" [ESC] - Abort edit                                             [W]rite disk");
  con.CLREOL();
  con.GOTOXY(1, 25);
  con.write(std::string("[PgUp/PgDn]-Play [") + char(27) + char(24) + char(25) + char(26) + "]-Move cursor and value" +
            " [Home/End]-Change sound number");
  con.CLREOL();
  framed_window(1, 2, 80, 24, 0, 7);
  AB = 1;
  DB = 1;
  OFS = 0;
  bool leave = false;
  do {
    draw_voice_fields();
    con.TEXTCOLOR(14);
    con.GOTOXY(1, kStatusRow);
    con.write("  Sound number for edit : ");
    con.write_int(DB);
    DELLAAFM();
    if (con.KEYPRESSED()) {
      CH = Console::upcase(con.READKEY());
      if (CH == key::kEsc) leave = true;
      if (CH == 'W') {
        write_voice_dialog();
        return;
      }
      if (CH == 0) voice_editor_key();
    }
    N2 = 0;
    if (A == 1) LUETILA(HX, HY, N1, N2);
    if (N2 == 1) leave = true;
  } while (!leave);
  INITIALIZE();
}

// The 26 fields of channel DB's voice; those of the slot under the cursor
// in light cyan.
void Editor::draw_voice_fields() {
  con.TEXTBACKGROUND(7);
  std::string words;
  int focus_x = 0, focus_y = 0;
  for (const Field& field : kFields) {
    con.TEXTCOLOR(field.slot == AB ? 11 : 15);
    con.GOTOXY(field.column, field.row);
    con.write(field.label);
    if (field.slot == AB && focus_x == 0) {
      focus_x = con.WHEREX();
      focus_y = con.WHEREY();
    }
    const std::string value = field_value(field, XB[DB][field.slot]);
    con.write(value);
    if (field.slot == AB) words += (words.empty() ? "" : ", ") + std::string(field.label) + value;
  }
  con.FOCUS(focus_x, focus_y, "Sound " + std::to_string(DB) + ", byte " + std::to_string(AB) + ": " + words);
}

// One extended key of the voice editor: channel, cursor, value, test note.
void Editor::voice_editor_key() {
  CH = con.READKEY();
  if (CH == key::kHome) ++DB;
  if (CH == key::kEnd) --DB;
  if (CH == key::kHome || CH == key::kEnd) {
    if (DB < 1) DB = 9;
    if (DB > 9) DB = 1;
    set_ofs();
  }
  if (CH == key::kUp) --AB;
  if (CH == key::kDown) ++AB;
  if (AB < 1) AB = 11;
  if (AB > 11) AB = 1;
  if (CH == key::kRight) ++XB[DB][AB];
  if (CH == key::kLeft) --XB[DB][AB];
  if (CH == key::kPgUp) {
    LF = 200;
    HH = 17;
    TESTAAON();
    show_note_state(" Note on  ");
  }
  if (CH == key::kPgDn) {
    TESTAAOFF();
    show_note_state(" Note off ");
  }
}

void Editor::show_note_state(const std::string& text) {
  con.TEXTCOLOR(14);
  con.GOTOXY(40, kStatusRow);
  con.write(text);
}

// Reads a line at the status row after the prompt: Enter ends, Backspace
// deletes one character; false on Esc.
bool Editor::read_sound_name(const std::string& prompt, std::string& name) {
  con.TEXTCOLOR(14);
  con.TEXTBACKGROUND(7);
  con.GOTOXY(1, kStatusRow);
  con.CLREOL();
  con.write(prompt);
  name.clear();
  for (;;) {
    const uint8_t typed = con.READKEY();
    if (typed == key::kEsc) return false;
    if (typed == key::kEnter) return true;
    if (typed == 0) {
      con.READKEY();  // extended keys have no place in a name
    } else if (typed == key::kBackspace) {
      if (!name.empty()) {
        name.pop_back();
        con.write("\b \b");
      }
    } else if (typed >= 32 && typed < 127 && name.size() < kLongestTyped) {
      name.push_back(static_cast<char>(typed));
      con.write(static_cast<char>(typed));
    }
  }
}

bool Editor::sound_file_exists(const std::string& dos_path) {
  std::vector<uint8_t> none;
  return pc.drives.read(dos_path, none, 0) == pc::FileStatus::kOk;
}

// "W": asks for a name and writes channel DB's voice into the sound folder
// as a new sound (.bn0 and .sbi). Esc leaves without writing.
void Editor::write_voice_dialog() {
  const std::string folder = sound_folder();
  std::string prompt = "  Name of the new sound (ESC-Cancel): ";
  std::string name;
  for (;;) {
    if (!read_sound_name(prompt, name)) return;
    if (!is_sound_name(name)) {
      prompt = "  Only 1 to 8 letters or digits (ESC-Cancel): ";
      continue;
    }
    name = upper_case(name);
    if (!sound_file_exists(folder + name + ".bn0") && !sound_file_exists(folder + name + ".sbi")) break;
    con.GOTOXY(1, kStatusRow);
    con.CLREOL();
    con.write("  Sound " + name + " exists. Overwrite it? (Y/N) ");
    con.FOCUS(con.WHEREX(), con.WHEREY(), "Overwrite sound " + name + "? Yes or no");
    uint8_t answer = con.READKEY();
    if (answer == 0) con.READKEY();
    if (Console::upcase(answer) == 'Y') break;
    prompt = "  Name of the new sound (ESC-Cancel): ";
  }
  std::string failed;
  if (!write_sound_files(folder, name, failed)) {
    show_write_error(failed);
    return;
  }
  // The library follows the folder: the new sound has its number at once.
  reload_sound_library();
}

// Writes NAME.bn0 and NAME.sbi; on failure the name of the file that failed,
// and the files this call created are taken away again.
bool Editor::write_sound_files(const std::string& folder, const std::string& name, std::string& failed) {
  const std::vector<uint8_t> bytes = sound_file_bytes(name, XB[DB]);
  std::vector<std::string> created;
  for (const char* extension : {".bn0", ".sbi"}) {
    const std::string path = folder + name + extension;
    const bool existed = sound_file_exists(path);
    const pc::WriteResult written = pc.drives.write(path, bytes);
    // A file that was not there before is this call's, whole or not.
    if (!existed && pc.drives.stat(path).exists) created.push_back(path);
    if (!written.ok()) {
      failed = name + extension;
      for (const std::string& made : created) pc.drives.remove(made);
      return false;
    }
  }
  return true;
}

// A window with the write error that waits for a key.
void Editor::show_write_error(const std::string& file_name) {
  framed_window(15, 10, 65, 15, 0, 7);
  con.GOTOXY(1, 2);
  con.write(" Cannot write the sound file " + file_name);
  con.GOTOXY(1, 3);
  con.write(" Press a key");
  if (con.READKEY() == 0) con.READKEY();
}
