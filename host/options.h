// Command-line options of the program, read by getopt_long: options take
// their values as --name=value or --name value, may be shortened while
// they name one option, and "--" ends them. Every other parameter is the
// listing folder (or, for the editor, a song file to start with) and is
// passed to the program as it stands. Each option names the modes (editor,
// --render) that use it; one given to another mode is refused.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Options {
  std::vector<std::string> params;                   // all parameters, in order, for the program
  std::vector<std::string> operands;                 // the parameters that are no options
  std::optional<std::string> root;                   // host folder of the current drive
  std::vector<std::pair<char, std::string>> drives;  // --drive=L:DIR
  bool help = false;
  bool version = false;
  bool quick_start = false;
  bool live = false;         // keys and the MIDI keyboard act while a song plays
  bool live_record = false;  // and what the keyboard plays goes into the song
  bool no_mouse = false;
  bool window = false;            // --window: the editor in a window of its own
  std::string font;               // --font: the window's console font (PSF)
  bool speech = false;            // --speech: the cursor on the focus, no blinking, speech-dispatcher
  std::string announce;           // --announce: the file or FIFO that gets each announcement as a line
  std::string keyboard = "us";    // --keyboard: the layout a terminal's characters come from
  std::string audio = "sdl";      // sdl | none
  int audio_buffer_frames = 256;  // frames per audio device buffer: a power of two, 64..8192
  std::string midi;               // synth | alsa | alsa:CLIENT:PORT | jack | none; empty: default
  std::string midi_in = "none";   // jack | alsa | alsa:CLIENT:PORT | none: notes from a MIDI keyboard
  std::string soundfont;
  std::string midi_record;
  std::string opl_record;
  std::string opl_core = "nuked";         // nuked | mame | woody
  double mix_fm_db = 0;                   // --mix=FM:MIDI: the FM part's level, dB
  double mix_midi_db = 0;                 // and the built-in synthesizer's, against the balanced mix
  std::string fm_tuning = "song";         // song: the driver's frequency table | concert: A 4 = 440 Hz
  std::string mid_fm_notes = "sounding";  // a .mid's FM notes: sounding (in the render's key) | written
  std::string render;                     // song file to render
  std::string out;                        // file a render or --from-text writes
  std::string stems;                      // wav | flac: a render writes a file per output into the folder --out names
  std::vector<std::string> imports;       // --import=FILE: instrument files and banks
  std::string to_text;                    // song file to print as text
  std::string from_text;                  // song text to write as a song file
  int loops = 1;
  bool loops_given = false;  // a VGM file loops at the RPT unless --loops was given
  int seconds = 600;
  int autosave_seconds = 60;        // 0: no autosave
  std::vector<std::string> errors;  // usage errors: unknown options, bad values, missing ones
  bool mode_refused = false;        // an option that the chosen mode does not use
};

Options parse_options(int argc, char** argv);
std::string usage();         // --help
std::string version_text();  // --version: the version and the licence

}  // namespace host
