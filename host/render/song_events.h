// What a render makes of the program's sound starts here: every FM register
// write and MIDI byte the program sends, in the order sent, restamped on the
// song's clock (0 at the first row; whatever came before, such as the song's
// voice loads, at 0). Listeners hook on beside each other: the audio
// pipeline, recorders, file writers. All on the program's thread.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/ports.h"

namespace host {

class SongEvents : public pc::FmSink, public pc::MidiSink {
 public:
  void add_fm_sink(pc::FmSink* sink) { fm_sinks_.push_back(sink); }
  void add_midi_sink(pc::MidiSink* sink) { midi_sinks_.push_back(sink); }

  // Song time 0 is PC time origin_ms. Events sent before this call are held
  // and handed on now, at song time 0.
  void start(double origin_ms);
  double song_ms(double pc_ms) const { return pc_ms > origin_ms_ ? pc_ms - origin_ms_ : 0.0; }

  void fm_write(double pc_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double pc_ms, uint8_t byte) override;

 private:
  struct Held {
    bool fm;
    uint8_t reg;  // FM register, or the MIDI byte
    uint8_t value;
  };
  void send_fm(double song_ms, uint8_t reg, uint8_t value);
  void send_midi(double song_ms, uint8_t byte);

  std::vector<pc::FmSink*> fm_sinks_;
  std::vector<pc::MidiSink*> midi_sinks_;
  bool started_ = false;
  double origin_ms_ = 0;
  std::vector<Held> held_;
};

}  // namespace host
