// SoundEngine: the sound of the PC's FM chip and MIDI line as one stereo
// stream. It is an FmSink and a MidiSink: attach it to pc.fm_port and
// pc.dsp, and every register write and MIDI byte is applied at the sample
// that matches its time. The same engine serves live output (an audio
// callback pulls render() on its own thread) and offline renders
// (render_until() on the program's thread after the PC's clock has moved).
//
// Offline, e.g. a song to a WAV file on the virtual clock:
//   host::SoundEngine engine({.rate_hz = 44100, .midi_synth = true});
//   pc.fm_port.add_sink(&engine);  pc.dsp.add_sink(&engine);
//   ... let the program run up to PC time t ...
//   std::vector<float> block;  engine.render_until(t, block);  // stereo pairs
//
// Stream time 0 is PC time 0 offline; live, set_event_offset_ms() moves the
// events onto the stream (PC time + offset = stream time).
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/audio/fm_stream.h"
#include "host/audio/synth_stream.h"
#include "pc/ports.h"

namespace host {

// The factor of a level in decibels (0 dB is 1 exactly).
inline float gain_of_db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

struct SoundEngineConfig {
  int rate_hz = 48000;
  OplCore core = OplCore::nuked;
  bool midi_synth = false;       // mix the built-in MIDI synthesizer in
  std::string soundfont;         // empty: the default soundfont
  float fm_gain = 1.0f;          // full-scale chip output maps to this
  float synth_gain = 1.0f;       // the synthesizer's level against the one balanced with FM
  bool rest_when_silent = true;  // compute nothing while all is silent
  // How the FM part is resampled. Linear phase everywhere: minimum phase
  // looks ahead 2 ms less, but its group delay brings a note's onset about
  // 3 ms later (bench/key_to_sound.sh measures both).
  Resampler::Phase fm_phase = Resampler::Phase::linear;
};

class SoundEngine : public pc::FmSink, public pc::MidiSink {
 public:
  explicit SoundEngine(const SoundEngineConfig& config = {});
  ~SoundEngine() override;

  // Any thread: the event is queued and applied when the stream reaches
  // its time (at once, if the stream is already past it).
  void fm_write(double time_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double time_ms, uint8_t byte) override;

  // The next frames of the stream, interleaved stereo floats.
  void render(float* stereo, int frames);
  // Appends the stream from where it stands up to stream time time_ms.
  void render_until(double time_ms, std::vector<float>& stereo);

  int rate_hz() const { return config_.rate_hz; }
  int64_t frames_rendered() const { return frames_; }
  double stream_time_ms() const { return static_cast<double>(frames_) * 1000.0 / config_.rate_hz; }
  void set_event_offset_ms(double offset_ms);
  double event_offset_ms() const { return offset_ms_; }

  // Nothing is being computed: all is silent until the next event.
  bool resting() const;
  // Resting with nothing to come: only a new event ends the silence.
  bool idle() const;
  // While idle: the stream moves on by frames of silence, as rendering
  // them would (on the thread that renders, or while it is held).
  void pass_silence(int64_t frames);
  // Calls wake once, from the thread of the next event to arrive after
  // this call (or at once, if one is already waiting).
  void call_on_next_event(std::function<void()> wake);
  void forget_wake();

  bool has_synth() const { return synth_ && synth_->ok(); }
  std::string synth_error() const { return synth_ ? synth_->error() : std::string(); }
  OplCore core() const { return fm_.core(); }
  double lookahead_ms() const { return fm_.lookahead_ms(); }

 private:
  struct Event {
    double time_ms;
    bool fm;
    uint8_t reg;  // FM register, or the MIDI byte
    uint8_t value;
  };
  void take_queued();

  SoundEngineConfig config_;
  FmStream fm_;
  std::unique_ptr<SynthStream> synth_;
  double offset_ms_ = 0;

  std::mutex queue_mutex_;
  std::vector<Event> queue_;    // filled by the program, taken by render
  std::function<void()> wake_;  // guarded by queue_mutex_
  FmRegisterShadow shadow_;     // guarded by queue_mutex_
  void wake_if_waited_for(std::unique_lock<std::mutex>& lock);
  int64_t frames_ = 0;  // output frames rendered
  std::vector<float> mono_;
};

}  // namespace host
