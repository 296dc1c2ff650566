// The built-in synthesizer as a stream: timed MIDI bytes go in, each fed
// to the synthesizer when the stream reaches its frame, and its stereo
// output comes out. One thread at a time. With no voice left and its
// effects rung out below hearing, the stream rests: it adds nothing and
// computes nothing until the next byte falls due.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "host/audio/midi_synth.h"

namespace host {

class SynthStream {
 public:
  // gain: the synthesizer's level against its balanced one.
  // by_channel: a stream for render_channels_add, which never rests.
  SynthStream(int rate_hz, const std::string& soundfont, bool rest_when_silent = true, float gain = 1.0f,
              bool by_channel = false);

  bool ok() const { return synth_.ok(); }
  const std::string& error() const { return synth_.error(); }

  // Bytes arrive in time order; one already due is fed at the next frame.
  void add(double time_ms, uint8_t byte);
  // Adds the next frames of the stream to stereo (interleaved pairs).
  void render_add(float* stereo, int frames);
  // Adds each MIDI channel's next frames to its own buffer (see MidiSynth).
  void render_channels_add(float* const* stereo_by_channel, int frames);

  bool resting() const { return resting_; }
  bool has_pending() const { return !pending_.empty(); }
  // While resting: frames of silence pass without being rendered.
  void pass_silence(int64_t frames) {
    if (resting_ && frames > 0) frames_ += frames;
  }

  // Event time + offset = stream time.
  void set_event_offset_ms(double offset_ms) { offset_ms_ = offset_ms; }

 private:
  struct Byte {
    double time_ms;
    uint8_t byte;
  };
  int64_t frame_of(double time_ms) const;
  // Feeds each byte on its frame; renders the spans between by render.
  template <typename Render>
  void run(int frames, const Render& render);
  void render_span(float* stereo, int frames);

  MidiSynth synth_;
  int rate_hz_;
  double offset_ms_ = 0;
  std::deque<Byte> pending_;
  int64_t frames_ = 0;  // frames rendered
  bool rest_when_silent_;
  bool resting_ = false;
  float cell_peak_ = 0.0f;  // loudest output in the current check cell
  int quiet_cells_ = 0;     // check cells in a row without a voice or a sound
};

}  // namespace host
