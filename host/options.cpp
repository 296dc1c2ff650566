#include "host/options.h"

#include <getopt.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/audio/midi_synth.h"
#include "host/terminal/keyboard_layouts.h"

namespace host {

namespace {

constexpr const char* kProgramName = "sambrelovintrax";

// The ways the program runs; an option names the ones that use it.
enum Mode : unsigned {
  kEditor = 1,
  kRender = 2,
  kImport = 4,
  kToText = 8,
  kFromText = 16,
  kPlayModes = kEditor | kRender,
  kDriveModes = kPlayModes | kImport | kToText,
  kEveryMode = kDriveModes | kFromText,
};

// One option: its name without "--", the modes that use it, the name of
// its value in --help (nullptr: it takes none), how its value goes into
// the options, and its line of --help (nullptr: shown with another). A new
// option is one more row of kOptionRules.
struct OptionRule {
  const char* name;
  unsigned modes;
  const char* value;
  void (*apply)(Options& o, const std::string& value);
  const char* help;
  bool value_optional = false;  // --name alone or --name=VALUE
};

// A whole number 0..1000000, or an error naming the option.
void take_int(Options& o, const char* name, const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 1000000) {
    o.errors.push_back(std::string("bad value for --") + name + ": " + text);
    return;
  }
  value = static_cast<int>(v);
}

// A further drive letter: any but C, which is the drive folder itself
// (--root moves that).
void take_drive(Options& o, const std::string& v) {
  const char letter = v.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
  if (v.size() < 3 || v[1] != ':' || letter < 'A' || letter > 'Z') {
    o.errors.push_back("--drive wants L:DIR with a drive letter L, got " + v);
  } else if (letter == 'C') {
    o.errors.push_back("--drive cannot map C:, the drive folder itself; --root=DIR chooses that folder");
  } else {
    o.drives.emplace_back(v[0], v.substr(2));
  }
}

// An empty song name would fall through to the editor, which a script
// asking for a render does not want.
void take_render(Options& o, const std::string& v) {
  if (v.empty()) o.errors.push_back("--render wants a song file: --render=SONG.sod");
  o.render = v;
}

// A level in decibels, -60..20, or false.
bool level_db(const std::string& text, double& db) {
  char* end = nullptr;
  db = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && db >= -60 && db <= 20;
}

// FM:MIDI, two levels in decibels.
void take_mix(Options& o, const std::string& v) {
  const size_t colon = v.find(':');
  if (colon == std::string::npos || !level_db(v.substr(0, colon), o.mix_fm_db) ||
      !level_db(v.substr(colon + 1), o.mix_midi_db))
    o.errors.push_back("--mix wants FM:MIDI, two levels in dB from -60 to 20 (0:-6, say), got " + v);
}

// --live, or --live=record.
void take_live(Options& o, const std::string& v) {
  if (!v.empty() && v != "record") o.errors.push_back("--live wants nothing or =record, got " + v);
  o.live = true;
  o.live_record = v == "record";
}

// Stems are WAV unless FLAC is asked for.
void take_stems(Options& o, const std::string& v) {
  if (v.empty() || v == "wav" || v == "flac")
    o.stems = v.empty() ? "wav" : v;
  else
    o.errors.push_back("--stems wants wav or flac, got " + v);
}

// The default soundfont's place in a line of --help.
constexpr const char* kSoundfontMark = "@SOUNDFONT@";

const OptionRule kOptionRules[] = {
    {"root", kDriveModes, "DIR", [](Options& o, const std::string& v) { o.root = v; },
     "host folder of the current drive (default: your own copy of the bundled drive in "
     "~/.local/share/sambrelovintrax)"},
    {"drive", kDriveModes, "L:DIR", take_drive,
     "map drive letter L (not C, the drive itself) to host folder DIR (repeatable; default: no further drives)"},
    {"quick-start", kEditor, nullptr, [](Options& o, const std::string&) { o.quick_start = true; },
     "calibrate the timing at once instead of counting down (default: the countdown of about 12 seconds)"},
    {"no-mouse", kEditor, nullptr, [](Options& o, const std::string&) { o.no_mouse = true; },
     "do not use the mouse (default: use the window's, or the terminal's when it reports one)"},
    {"window", kEditor, nullptr, [](Options& o, const std::string&) { o.window = true; },
     "run in a window of its own (default: in the terminal, or in a window when there is no terminal but a "
     "display)"},
    {"font", kEditor, "FILE.psf", [](Options& o, const std::string& v) { o.font = v; },
     "the window's console font (default: the VGA fonts of /usr/share/consolefonts)"},
    {"keyboard", kEditor, "us|uk|fr|be|de|ch|it|es|dvorak", [](Options& o, const std::string& v) { o.keyboard = v; },
     "the keyboard layout a terminal's characters come from: in note entry, the characters that its top row "
     "types without Shift are the digits of their keys, and what its Shift-3 types is \"#\"; the window reads "
     "the keys themselves (default us)"},
    {"speech", kEditor, nullptr, [](Options& o, const std::string&) { o.speech = true; },
     "for a screen reader or a braille display: the terminal's cursor stays on the field being edited, nothing "
     "blinks, and each change or move is said in plain words through speech-dispatcher (default off)"},
    {"announce", kEditor, "FILE", [](Options& o, const std::string& v) { o.announce = v; },
     "write each announcement as one line to FILE (a file or a FIFO), with or without --speech (default: none)"},
    {"autosave", kEditor, "SECONDS",
     [](Options& o, const std::string& v) { take_int(o, "autosave", v, o.autosave_seconds); },
     "while the song has unsaved changes, write it to RESCUE.sod in the song folder at most this often (default "
     "60; 0 turns autosave off)"},
    {"audio", kEditor, "sdl|none", [](Options& o, const std::string& v) { o.audio = v; }, "sound output (default sdl)"},
    {"audio-buffer", kEditor, "FRAMES",
     [](Options& o, const std::string& v) { take_int(o, "audio-buffer", v, o.audio_buffer_frames); },
     "frames per audio buffer, a power of two from 64 to 8192: larger buffers cost less processor time and "
     "sound later (default 256, 5.3 ms)"},
    {"midi", kEditor, "synth|alsa|alsa:CLIENT:PORT|jack|jack:PORT|none",
     [](Options& o, const std::string& v) { o.midi = v; },
     "where MIDI tracks play (default synth when the soundfont is found, else none)"},
    {"live", kEditor, "record", take_live,
     "while a song plays: F1..F10, Shift-F1..F6 switch tracks, Ctrl-F1..F10, Alt-F1..F6 (or S and a switch key) "
     "solo one, Ctrl-L (or L) loops the entry; a MIDI keyboard plays along on the cursor's track (=record: and "
     "writes its notes into the song)",
     true},
    {"midi-in", kEditor, "jack|alsa|alsa:CLIENT:PORT|none", [](Options& o, const std::string& v) { o.midi_in = v; },
     "a MIDI keyboard: its notes are entered in the pattern editor as typed note texts (default none)"},
    {"soundfont", kPlayModes, "FILE", [](Options& o, const std::string& v) { o.soundfont = v; },
     "soundfont of the built-in MIDI synthesizer (default @SOUNDFONT@)"},
    {"opl-core", kPlayModes, "nuked|mame|woody", [](Options& o, const std::string& v) { o.opl_core = v; },
     "FM chip emulator (default nuked)"},
    {"mix", kPlayModes, "FM:MIDI", take_mix,
     "levels of the FM part and of the built-in MIDI synthesizer in dB, from -60 to 20 (default 0:0, where a "
     "MIDI piano note and an FM note sound alike loud)"},
    {"fm-tuning", kPlayModes, "song|concert", [](Options& o, const std::string& v) { o.fm_tuning = v; },
     "song: FM notes by the driver's frequency table, about five semitones below MIDI; concert: each FM note "
     "at the equal-tempered pitch MIDI gives its note, A 4 = 440 Hz (default song)"},
    {"midi-record", kPlayModes, "FILE.mid", [](Options& o, const std::string& v) { o.midi_record = v; },
     "record the MIDI output as a Standard MIDI File (default: no recording)"},
    {"opl-record", kPlayModes, "FILE.dro", [](Options& o, const std::string& v) { o.opl_record = v; },
     "record the FM register writes as a DOSBox Raw OPL capture (default: no recording)"},
    {"render", kRender, "SONG", take_render,
     "render a song into the file that --out names, without a terminal; SONG is a song of the song folder by "
     "its name (DEMO1, demo1.sod) or a song file's path; the recorders above capture the rendered play, times "
     "from its start"},
    {"loops", kRender, "N",
     [](Options& o, const std::string& v) {
       take_int(o, "loops", v, o.loops);
       o.loops_given = true;
     },
     "a repeating song plays N times in a render (default 1; a VGM file loops at the song's RPT unless --loops "
     "is given)"},
    {"seconds", kRender, "N", [](Options& o, const std::string& v) { take_int(o, "seconds", v, o.seconds); },
     "a render stops after N seconds at most (default 600)"},
    {"stems", kRender, "wav|flac", take_stems,
     "a render writes into the folder that --out=DIR/ names a file for each song track that sounds, the sound of "
     "its output alone (03-fm2.wav, 11-midi5.wav), and mix.wav, all of one length: 32-bit float WAV, or 24-bit "
     "FLAC with --stems=flac",
     true},
    {"out", kRender | kFromText, "FILE", [](Options& o, const std::string& v) { o.out = v; },
     "the file a render writes: FILE.wav or FILE.flac audio, FILE.ogg (Vorbis), FILE.opus or FILE.mp3 compressed "
     "audio with the song's name as its title, FILE.vgm the song's FM part (YM3812), FILE.mid a "
     "Standard MIDI File (one track per sounding song track, FM tracks on MIDI channels of their own, each row "
     "a 16th note); or the NAME.sod that --from-text writes"},
    {"mid-fm-notes", kRender, "sounding|written", [](Options& o, const std::string& v) { o.mid_fm_notes = v; },
     "in a .mid render of a song-tuned song, FM notes are moved down 5 semitones to the key the render sounds "
     "in (sounding), or kept as the song writes them (written) (default sounding)"},
    {"import", kImport, "FILE", [](Options& o, const std::string& v) { o.imports.push_back(v); },
     "add the instruments of FILE (.sbi .ibk .bnk .op2 .tmb .wopl) to the drive's sound folder as new sounds "
     "(repeatable)"},
    {"to-text", kToText, "SONG", [](Options& o, const std::string& v) { o.to_text = v; },
     "print a song (as --render finds it) as plain text"},
    {"from-text", kFromText, "FILE.txt", [](Options& o, const std::string& v) { o.from_text = v; },
     "write the song file that --out=NAME.sod names from the song's text"},
    {"help", kEveryMode, nullptr, [](Options& o, const std::string&) { o.help = true; },
     "show this help and exit (also -h)"},
    {"version", kEveryMode, nullptr, [](Options& o, const std::string&) { o.version = true; },
     "show the version and the licence and exit"},
};

// The mode the options choose: a batch job when one is named, else the
// editor.
Mode mode_of(const Options& o) {
  if (!o.imports.empty()) return kImport;
  if (!o.to_text.empty()) return kToText;
  if (!o.from_text.empty()) return kFromText;
  if (!o.render.empty()) return kRender;
  return kEditor;
}

const char* mode_option(Mode mode) {
  switch (mode) {
    case kRender:
      return "--render";
    case kImport:
      return "--import";
    case kToText:
      return "--to-text";
    case kFromText:
      return "--from-text";
    default:
      return "the editor";
  }
}

// Every option given must be one the chosen mode uses: an option that
// would be silently ignored is refused instead.
void refuse_unused(Options& o, const std::vector<const OptionRule*>& given) {
  const Mode mode = mode_of(o);
  for (const OptionRule* rule : given) {
    if ((rule->modes & mode) != 0) continue;
    o.mode_refused = true;
    if (mode != kEditor) {
      o.errors.push_back(std::string("--") + rule->name + " is not used by " + mode_option(mode));
      continue;
    }
    std::string users;
    for (Mode m : {kRender, kImport, kToText, kFromText}) {
      if ((rule->modes & m) == 0) continue;
      users += std::string(users.empty() ? "" : " or ") + mode_option(m);
    }
    o.errors.push_back(std::string("--") + rule->name + " is used only with " + users);
  }
}

// SDL asks for a power of two; below 64 frames no device keeps up, above
// 8192 (170 ms) the editor's keys sound late.
bool valid_audio_buffer(int frames) { return frames >= 64 && frames <= 8192 && (frames & (frames - 1)) == 0; }

// A MIDI output the editor can open; empty is the default.
bool known_midi_output(const std::string& midi) {
  if (midi.empty() || midi == "synth" || midi == "none" || midi == "alsa" || midi == "jack") return true;
  return (midi.rfind("alsa:", 0) == 0 || midi.rfind("jack:", 0) == 0) && midi.size() > 5;
}

const OptionRule* find_rule(const std::string& name) {
  for (const OptionRule& rule : kOptionRules)
    if (name == rule.name) return &rule;
  return nullptr;
}

// The first code getopt_long gives back for a row of kOptionRules (above
// every character code).
constexpr int kFirstRuleCode = 256;
constexpr int kOperandCode = 1;  // an argument that is no option, in order

std::vector<option> long_options() {
  std::vector<option> longs;
  int code = kFirstRuleCode;
  for (const OptionRule& rule : kOptionRules)
    longs.push_back({rule.name,
                     rule.value == nullptr ? no_argument
                     : rule.value_optional ? optional_argument
                                           : required_argument,
                     nullptr, code++});
  longs.push_back({nullptr, 0, nullptr, 0});
  return longs;
}

// The next option of args, as getopt_long finds it. What it says of a
// mistake it writes to stderr: that is caught in told, so that its
// messages join the others, in order, and main tells them all alike.
int next_option(std::vector<char*>& args, const std::vector<option>& longs, std::string& told) {
  char* text = nullptr;
  size_t size = 0;
  FILE* caught = ::open_memstream(&text, &size);
  FILE* const real_stderr = stderr;
  if (caught != nullptr) stderr = caught;
  const int code = ::getopt_long(static_cast<int>(args.size()) - 1, args.data(), "-h", longs.data(), nullptr);
  if (caught != nullptr) {
    stderr = real_stderr;
    std::fclose(caught);
    told = text;
  }
  std::free(text);
  return code;
}

// getopt_long's lines, without the program name it puts in front.
void take_told(Options& o, const std::string& told) {
  const std::string prefix = std::string(kProgramName) + ": ";
  size_t start = 0;
  while (start < told.size()) {
    size_t end = told.find('\n', start);
    if (end == std::string::npos) end = told.size();
    std::string line = told.substr(start, end - start);
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    if (!line.empty()) o.errors.push_back(line);
    start = end + 1;
  }
}

// Reads the arguments into the options. Every parameter reaches the
// program, in order: an option as --name=value, an argument that is no
// option as it stands (also after "--").
std::vector<const OptionRule*> read_arguments(Options& o, int argc, char** argv) {
  std::vector<const OptionRule*> given;
  std::vector<char*> args(argv, argv + argc);
  std::string name = kProgramName;  // getopt_long's messages name the program, not its path
  args[0] = name.data();
  args.push_back(nullptr);
  const std::vector<option> longs = long_options();
  ::optind = 0;  // glibc starts afresh
  for (;;) {
    std::string told;
    const int code = next_option(args, longs, told);
    if (code == -1) break;
    if (code == kOperandCode) {
      o.params.push_back(::optarg);
      o.operands.push_back(::optarg);
      continue;
    }
    const OptionRule* rule = code == 'h'              ? find_rule("help")
                             : code >= kFirstRuleCode ? &kOptionRules[code - kFirstRuleCode]
                                                      : nullptr;
    if (rule == nullptr) {
      take_told(o, told.empty() ? std::string("bad option\n") : told);
      continue;
    }
    const bool has_value = rule->value != nullptr && ::optarg != nullptr;
    const std::string value = has_value ? ::optarg : "";
    o.params.push_back(std::string("--") + rule->name + (has_value ? "=" + value : ""));
    const size_t errors_before = o.errors.size();
    rule->apply(o, value);
    // An option whose value was refused is not told again as unused.
    if (o.errors.size() == errors_before) given.push_back(rule);
  }
  for (int i = ::optind; i < argc; ++i) {
    o.params.push_back(argv[i]);
    o.operands.push_back(argv[i]);
  }
  return given;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  const std::vector<const OptionRule*> given = read_arguments(o, argc, argv);
  if (o.help || o.version) return o;
  refuse_unused(o, given);
  if (o.audio != "sdl" && o.audio != "none") o.errors.push_back("--audio wants sdl or none, got " + o.audio);
  if (!valid_audio_buffer(o.audio_buffer_frames))
    o.errors.push_back("--audio-buffer wants a power of two from 64 to 8192 frames, got " +
                       std::to_string(o.audio_buffer_frames));
  if (o.opl_core != "nuked" && o.opl_core != "mame" && o.opl_core != "woody") {
    o.errors.push_back("--opl-core wants nuked, mame or woody, got " + o.opl_core);
  }
  if (o.midi_in != "none" && o.midi_in != "jack" && o.midi_in != "alsa" && o.midi_in.rfind("alsa:", 0) != 0)
    o.errors.push_back("--midi-in wants jack, alsa, alsa:CLIENT:PORT or none, got " + o.midi_in);
  if (find_keyboard_layout(o.keyboard) == nullptr)
    o.errors.push_back("--keyboard wants " + keyboard_layout_names() + ", got " + o.keyboard);
  if (!known_midi_output(o.midi))
    o.errors.push_back("--midi wants synth, alsa, alsa:CLIENT:PORT, jack, jack:PORT or none, got " + o.midi);
  if (o.fm_tuning != "song" && o.fm_tuning != "concert")
    o.errors.push_back("--fm-tuning wants song or concert, got " + o.fm_tuning);
  if (o.mid_fm_notes != "sounding" && o.mid_fm_notes != "written")
    o.errors.push_back("--mid-fm-notes wants sounding or written, got " + o.mid_fm_notes);
  if (!o.soundfont.empty())
    if (const std::string problem = soundfont_problem(o.soundfont); !problem.empty())
      o.errors.push_back("--soundfont: " + problem);
  if (!o.render.empty() && o.out.empty())
    o.errors.push_back("--render needs --out=FILE.wav, FILE.flac, FILE.vgm or FILE.mid");
  if (!o.from_text.empty() && o.out.empty()) o.errors.push_back("--from-text needs --out=NAME.sod");
  return o;
}

namespace {

// One entry of --help: "  NAME" in a column of kTextColumn, then its text
// wrapped at kWidth, its further lines in the same column.
void add_help_entry(std::string& out, const std::string& name, const std::string& text) {
  constexpr size_t kTextColumn = 23, kWidth = 79;
  std::string line = "  " + name;
  if (line.size() + 1 >= kTextColumn) {
    out += line + "\n";
    line.clear();
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (line.size() > kTextColumn && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      line.clear();
    }
    if (line.size() < kTextColumn)
      line.resize(kTextColumn, ' ');
    else
      line += ' ';
    line += word;
    start = end + 1;
  }
  out += line + "\n";
}

}  // namespace

std::string usage() {
  std::string out = "Usage: sambrelovintrax [options] [FOLDER | SONG.sod]\n";
  add_help_entry(out, "FOLDER",
                 "list this folder (a DOS path such as C:\\MYSONGS) in every file listing (default: the folders of "
                 "the drive)");
  add_help_entry(out, "SONG.sod",
                 "start the editor with this song file loaded; its folder is the song folder that Alt-L lists and "
                 "Alt-W writes to");
  for (const OptionRule& rule : kOptionRules) {
    if (rule.help == nullptr) continue;
    std::string text = rule.help;
    if (const size_t mark = text.find(kSoundfontMark); mark != std::string::npos)
      text.replace(mark, std::string(kSoundfontMark).size(), default_soundfont());
    const std::string value = rule.value == nullptr ? ""
                              : rule.value_optional ? std::string("[=") + rule.value + "]"
                                                    : std::string("=") + rule.value;
    add_help_entry(out, std::string("--") + rule.name + value, text);
  }
  return out +
         "A value follows its option after \"=\" or as the next argument; an option may be\n"
         "shortened while it names one option only, and \"--\" ends the options. Options\n"
         "that the chosen mode (the editor, --render, --import, --to-text or --from-text)\n"
         "does not use are refused.\n"
         "\n"
         "Keys of the pattern editor, each as its first key (H shows them all):\n"
         "  Ctrl-Z, Ctrl-Y   undo, redo\n"
         "  Ctrl-N           a new name for the song\n"
         "  Ctrl-P           the song's MIDI instruments\n"
         "  Ctrl-B, Ctrl-E   mark a block's first and other corner at the cursor\n"
         "                   (a drag of the mouse over the note cells marks one too)\n"
         "  Ctrl-U           unmark the block\n"
         "  Ctrl-K, Ctrl-X   copy the block, cut it\n"
         "  Ctrl-V, Ctrl-O   paste at the cursor: over the cells, into empty cells only\n"
         "  Ctrl-T, Ctrl-G   transpose the block a semitone up, down (no block: the\n"
         "                   cursor's track on the page)\n"
         "  Ctrl-R, Ctrl-F   transpose it an octave up, down\n"
         "  Ctrl-W           clear the block\n"
         "\n"
         "With a screen reader (Orca) or a braille display, run the editor in a terminal\n"
         "with --speech: the cursor the screen reader follows stays on the field being\n"
         "edited, nothing blinks, and each change is said through speech-dispatcher.\n";
}

std::string version_text() {
  return "Sambrelovintrax 0.3\n"
         "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace host
