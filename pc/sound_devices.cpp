#include "pc/sound_devices.h"

#include <algorithm>

namespace pc {

void FmChipPort::remove_sink(FmSink* sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end());
}

void FmChipPort::out(uint16_t port, uint8_t value) {
  if (port == kIndexPort) {
    index_ = value;
    return;
  }
  const double time_ms = now_();
  for (FmSink* sink : sinks_) sink->fm_write(time_ms, index_, value);
}

void Dsp::remove_sink(MidiSink* sink) { sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), sink), sinks_.end()); }

void Dsp::out(uint16_t port, uint8_t value) {
  if (!present_) return;
  if (port == kResetPort) {
    // A reset is a 1 followed by a 0; the DSP then answers 0xAA.
    if (value & 1) {
      reset_high_ = true;
    } else if (reset_high_) {
      reset_high_ = false;
      answer_pending_ = true;
      midi_byte_next_ = false;
    }
    return;
  }
  if (port != kWritePort) return;
  if (midi_byte_next_) {
    midi_byte_next_ = false;
    const double time_ms = now_();
    for (MidiSink* sink : sinks_) sink->midi_byte(time_ms, value);
    return;
  }
  if (value == kMidiOut) midi_byte_next_ = true;
}

uint8_t Dsp::in(uint16_t port) {
  if (!present_) return 0xFF;
  if (port == kReadPort) {
    if (!answer_pending_) return 0xFF;
    answer_pending_ = false;
    return 0xAA;
  }
  if (port == kWritePort) {
    if (busy_reads_ > 0) {
      --busy_reads_;
      return 0xFF;
    }
    return kReady;
  }
  return 0xFF;
}

}  // namespace pc
