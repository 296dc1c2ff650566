#include "host/options.h"

#include <cstdlib>

#include "host/audio/midi_synth.h"

namespace host {

namespace {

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

// One option: its name without "--", whether it takes "=VALUE", the modes
// that use it, and how its value goes into the options. A new option is
// one more row of kOptionRules.
struct OptionRule {
  const char* name;
  bool takes_value;
  unsigned modes;
  void (*apply)(Options& o, const std::string& value);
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

const OptionRule kOptionRules[] = {
    {"help", false, kEveryMode, [](Options& o, const std::string&) { o.help = true; }},
    {"version", false, kEveryMode, [](Options& o, const std::string&) { o.version = true; }},
    {"root", true, kDriveModes, [](Options& o, const std::string& v) { o.root = v; }},
    {"drive", true, kDriveModes,
     [](Options& o, const std::string& v) {
       if (v.size() < 3 || v[1] != ':') {
         o.errors.push_back("--drive wants L:DIR, got " + v);
       } else {
         o.drives.emplace_back(v[0], v.substr(2));
       }
     }},
    {"soundfont", true, kPlayModes, [](Options& o, const std::string& v) { o.soundfont = v; }},
    {"opl-core", true, kPlayModes, [](Options& o, const std::string& v) { o.opl_core = v; }},
    {"midi-record", true, kPlayModes, [](Options& o, const std::string& v) { o.midi_record = v; }},
    {"opl-record", true, kPlayModes, [](Options& o, const std::string& v) { o.opl_record = v; }},
    {"quick-start", false, kEditor, [](Options& o, const std::string&) { o.quick_start = true; }},
    {"no-mouse", false, kEditor, [](Options& o, const std::string&) { o.no_mouse = true; }},
    {"window", false, kEditor, [](Options& o, const std::string&) { o.window = true; }},
    {"font", true, kEditor, [](Options& o, const std::string& v) { o.font = v; }},
    {"audio", true, kEditor, [](Options& o, const std::string& v) { o.audio = v; }},
    {"audio-buffer", true, kEditor,
     [](Options& o, const std::string& v) { take_int(o, "audio-buffer", v, o.audio_buffer_frames); }},
    {"midi", true, kEditor, [](Options& o, const std::string& v) { o.midi = v; }},
    {"midi-in", true, kEditor, [](Options& o, const std::string& v) { o.midi_in = v; }},
    {"autosave", true, kEditor,
     [](Options& o, const std::string& v) { take_int(o, "autosave", v, o.autosave_seconds); }},
    {"render", true, kRender, [](Options& o, const std::string& v) { o.render = v; }},
    {"out", true, kRender | kFromText, [](Options& o, const std::string& v) { o.out = v; }},
    {"loops", true, kRender,
     [](Options& o, const std::string& v) {
       take_int(o, "loops", v, o.loops);
       o.loops_given = true;
     }},
    {"seconds", true, kRender, [](Options& o, const std::string& v) { take_int(o, "seconds", v, o.seconds); }},
    {"import", true, kImport, [](Options& o, const std::string& v) { o.imports.push_back(v); }},
    {"to-text", true, kToText, [](Options& o, const std::string& v) { o.to_text = v; }},
    {"from-text", true, kFromText, [](Options& o, const std::string& v) { o.from_text = v; }},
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

// The rule of an argument ("--name" or "--name=value"), and its value.
const OptionRule* find_rule(const std::string& arg, std::string& value) {
  if (arg == "-h") return &kOptionRules[0];
  if (arg.rfind("--", 0) != 0) return nullptr;
  const size_t equals = arg.find('=');
  const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  for (const OptionRule& rule : kOptionRules) {
    if (name != rule.name) continue;
    if (rule.takes_value != (equals != std::string::npos)) return nullptr;
    value = rule.takes_value ? arg.substr(equals + 1) : std::string();
    return &rule;
  }
  return nullptr;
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

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  std::vector<const OptionRule*> given;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    o.params.push_back(arg);
    // An empty song name would fall through to the editor, which a script
    // asking for a render does not want.
    if (arg == "--render=") {
      o.errors.push_back("--render wants a song file: --render=SONG.sod");
      continue;
    }
    if (arg.empty() || arg[0] != '-') continue;
    std::string value;
    const OptionRule* rule = find_rule(arg, value);
    if (rule == nullptr) {
      o.errors.push_back("unknown option " + arg);
      continue;
    }
    rule->apply(o, value);
    given.push_back(rule);
  }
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
  if (!known_midi_output(o.midi))
    o.errors.push_back("--midi wants synth, alsa, alsa:CLIENT:PORT, jack, jack:PORT or none, got " + o.midi);
  if (!o.soundfont.empty())
    if (const std::string problem = soundfont_problem(o.soundfont); !problem.empty())
      o.errors.push_back("--soundfont: " + problem);
  if (!o.render.empty() && o.out.empty())
    o.errors.push_back("--render needs --out=FILE.wav, FILE.flac, FILE.vgm or FILE.mid");
  if (!o.from_text.empty() && o.out.empty()) o.errors.push_back("--from-text needs --out=NAME.sod");
  return o;
}

std::string usage() {
  return "Usage: sambrelovintrax [options] [FOLDER]\n"
         "  FOLDER               list this folder (a DOS path) in every file listing\n"
         "                       (default: the folders of the drive)\n"
         "  --root=DIR           host folder of the current drive (default: your own copy\n"
         "                       of the bundled drive in ~/.local/share/sambrelovintrax)\n"
         "  --drive=L:DIR        map drive letter L to host folder DIR (repeatable;\n"
         "                       default: no further drives)\n"
         "  --quick-start        calibrate the timing at once instead of counting down\n"
         "                       (default: the countdown of about 12 seconds)\n"
         "  --no-mouse           do not use the mouse (default: use the window's, or the\n"
         "                       terminal's when it reports one)\n"
         "  --window             run in a window of its own (default: in the terminal,\n"
         "                       or in a window when there is no terminal but a display)\n"
         "  --font=FILE.psf      the window's console font (default: the VGA fonts of\n"
         "                       /usr/share/consolefonts)\n"
         "  --autosave=SECONDS   while the song has unsaved changes, write it to\n"
         "                       RESCUE.sod in the song folder at most this often\n"
         "                       (default 60; 0 turns autosave off)\n"
         "  --audio=sdl|none     sound output (default sdl)\n"
         "  --audio-buffer=FRAMES  frames per audio buffer, a power of two from 64 to\n"
         "                       8192: larger buffers cost less processor time and\n"
         "                       sound later (default 256, 5.3 ms)\n"
         "  --midi=synth|alsa|alsa:CLIENT:PORT|jack|jack:PORT|none\n"
         "                       where MIDI tracks play (default synth when the soundfont\n"
         "                       is found, else none)\n"
         "  --midi-in=jack|alsa|alsa:CLIENT:PORT|none\n"
         "                       a MIDI keyboard: its notes are entered in the pattern\n"
         "                       editor as typed note texts (default none)\n"
         "  --soundfont=FILE     soundfont of the built-in MIDI synthesizer\n"
         "                       (default " +
         default_soundfont() +
         ")\n"
         "  --opl-core=nuked|mame|woody\n"
         "                       FM chip emulator (default nuked)\n"
         "  --midi-record=FILE.mid  record the MIDI output as a Standard MIDI File\n"
         "                       (default: no recording)\n"
         "  --opl-record=FILE.dro   record the FM register writes as a DOSBox Raw OPL capture\n"
         "                       (default: no recording)\n"
         "  --render=SONG --out=FILE.wav|FILE.flac [--loops=N] [--seconds=N]\n"
         "                       render a song to an audio file, without a terminal;\n"
         "                       SONG is a song of the song folder by its name (DEMO1,\n"
         "                       demo1.sod) or a song file's path; the recorders above\n"
         "                       capture the rendered play, times from its start;\n"
         "                       a repeating song plays N times (default 1), and the\n"
         "                       render stops after N seconds at most (default 600)\n"
         "  --render=SONG --out=FILE.vgm [--loops=N]\n"
         "                       the song's FM part as a VGM file (YM3812); a song that\n"
         "                       ends in RPT loops there unless --loops is given\n"
         "  --render=SONG --out=FILE.mid [--loops=N]\n"
         "                       the song as a Standard MIDI File: one track per sounding\n"
         "                       song track, FM tracks on MIDI channels of their own, each\n"
         "                       row a 16th note\n"
         "  --import=FILE        add the instruments of FILE (.sbi .ibk .bnk .op2 .tmb .wopl)\n"
         "                       to the drive's sound folder as new sounds (repeatable)\n"
         "  --to-text=SONG       print a song (as --render finds it) as plain text\n"
         "  --from-text=FILE.txt --out=NAME.sod\n"
         "                       write a song file from its text\n"
         "  --help, --version\n"
         "Options that the chosen mode (the editor, --render, --import, --to-text or\n"
         "--from-text) does not use are refused.\n";
}

}  // namespace host
