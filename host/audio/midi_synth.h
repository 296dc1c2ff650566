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

// The level the synthesizer's output is raised by, so that a note at
// velocity 64 on the default soundfont's piano is as loud as an FM note of
// the bundled drive's first sound at the same pitch (RMS over the first
// second of each, within half a decibel): the songs' MIDI and FM parts balance.
constexpr float kBalancedLevel = 7.5f;  // +17.5 dB

// The soundfont the synthesizer uses when none is named.
std::string default_soundfont();
// Why the file cannot serve as a soundfont ("no soundfont FILE", "FILE is
// not a soundfont"); empty when it can.
std::string soundfont_problem(const std::string& path);

class MidiSynth {
 public:
  // gain scales the synthesizer's balanced level (see kBalancedLevel).
  // by_channel: each MIDI channel renders on its own (its own reverb and
  // chorus too), for render_channels_add.
  MidiSynth(int rate_hz, const std::string& soundfont, float gain = 1.0f, bool by_channel = false);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  bool ok() const { return synth_ != nullptr; }
  const std::string& error() const { return error_; }

  void byte(uint8_t b);
  // Adds frames of interleaved stereo to out; the peak of what it added.
  float render_add(float* stereo, int frames);
  // Of a synthesizer made by_channel: adds each MIDI channel's frames of
  // interleaved stereo to its own buffer (a channel whose buffer is null is
  // left out). Their sum is what render_add would give.
  void render_channels_add(float* const* stereo_by_channel, int frames);
  static constexpr int kChannels = 16;
  // Voices sounding (or releasing) now.
  int active_voices() const;

 private:
  void message(const MidiMessage& m);

  _fluid_hashtable_t* settings_ = nullptr;
  _fluid_synth_t* synth_ = nullptr;
  MidiParser parser_;
  std::string error_;
  float level_ = 1.0f;  // the factor the synthesizer's output is added with, beyond its own gain
};

}  // namespace host
