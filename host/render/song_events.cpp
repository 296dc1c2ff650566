/*
 * Passes the program's sound events on to the sinks, shifted to song time. Until start is called
 * they gather in one list, which start empties into the sinks; from then on each write goes
 * straight through.
 */
#include "host/render/song_events.h"

namespace host {

void SongEvents::start(double origin_ms) {
  origin_ms_ = origin_ms;
  started_ = true;
  // FM writes and MIDI bytes share this list, so their order relative to each other survives the
  // replay.
  for (const Held& h : held_) {
    if (h.fm)
      send_fm(0, h.reg, h.value);
    else
      send_midi(0, h.reg);
  }
  held_.clear();
}

void SongEvents::fm_write(double pc_ms, uint8_t reg, uint8_t value) {
  if (!started_)
    held_.push_back({true, reg, value});
  else
    send_fm(song_ms(pc_ms), reg, value);
}

void SongEvents::midi_byte(double pc_ms, uint8_t byte) {
  if (!started_)
    held_.push_back({false, byte, 0});
  else
    send_midi(song_ms(pc_ms), byte);
}

void SongEvents::send_fm(double song_ms, uint8_t reg, uint8_t value) {
  for (pc::FmSink* sink : fm_sinks_) sink->fm_write(song_ms, reg, value);
}

void SongEvents::send_midi(double song_ms, uint8_t byte) {
  for (pc::MidiSink* sink : midi_sinks_) sink->midi_byte(song_ms, byte);
}

}  // namespace host
