// Command-line options of the program. Options begin with "-" and take
// their values as --name=value; every other parameter is the listing folder
// and is passed to the program as it stands. Each option names the modes
// (editor, --render) that use it; one given to another mode is refused.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace host {

struct Options {
  std::vector<std::string> params;                   // all parameters, in order, for the program
  std::optional<std::string> root;                   // host folder of the current drive
  std::vector<std::pair<char, std::string>> drives;  // --drive=L:DIR
  bool help = false;
  bool version = false;
  bool quick_start = false;
  bool no_mouse = false;
  bool window = false;            // --window: the editor in a window of its own
  std::string font;               // --font: the window's console font (PSF)
  std::string audio = "sdl";      // sdl | none
  int audio_buffer_frames = 256;  // frames per audio device buffer: a power of two, 64..8192
  std::string midi;               // synth | alsa | alsa:CLIENT:PORT | jack | none; empty: default
  std::string midi_in = "none";   // jack | alsa | alsa:CLIENT:PORT | none: notes from a MIDI keyboard
  std::string soundfont;
  std::string midi_record;
  std::string opl_record;
  std::string opl_core = "nuked";    // nuked | mame | woody
  std::string render;                // song file to render
  std::string out;                   // file a render or --from-text writes
  std::vector<std::string> imports;  // --import=FILE: instrument files and banks
  std::string to_text;               // song file to print as text
  std::string from_text;             // song text to write as a song file
  int loops = 1;
  bool loops_given = false;  // a VGM file loops at the RPT unless --loops was given
  int seconds = 600;
  int autosave_seconds = 60;        // 0: no autosave
  std::vector<std::string> errors;  // unknown options or bad values
  bool mode_refused = false;        // an option that the chosen mode does not use
};

Options parse_options(int argc, char** argv);
std::string usage();

}  // namespace host
