// The built-in MIDI synthesizer: FluidSynth with a General MIDI soundfont,
// fed the bytes of a MIDI line and rendered on demand (no audio driver of
// its own).
#pragma once
#include <cstdint>
#include <string>

#include "host/midi/midi_parser.h"

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host {

// The soundfont the synthesizer uses when none is named.
std::string default_soundfont();
// Why the file cannot serve as a soundfont ("no soundfont FILE", "FILE is
// not a soundfont"); empty when it can.
std::string soundfont_problem(const std::string& path);

class MidiSynth {
 public:
  MidiSynth(int rate_hz, const std::string& soundfont);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  bool ok() const { return synth_ != nullptr; }
  const std::string& error() const { return error_; }

  void byte(uint8_t b);
  // Adds frames of interleaved stereo to out; the peak of what it added.
  float render_add(float* stereo, int frames);
  // Voices sounding (or releasing) now.
  int active_voices() const;

 private:
  void message(const MidiMessage& m);

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  MidiParser parser_;
  std::string error_;
};

}  // namespace host
