/*
 * Collects MIDI messages as track bytes in memory and wraps them in a file at the end. midi_byte
 * appends each completed message behind its delta time, counted from last_tick_; close adds the
 * header, tempo and end mark around them and writes once.
 */
#include "host/render/smf_recorder.h"

#include <cmath>

#include "host/render/smf_bytes.h"

namespace host {

namespace {

using smf::put_be;
using smf::put_variable_length;

}  // namespace

void SmfRecorder::midi_byte(double time_ms, uint8_t byte) {
  const auto message = parser_.feed(byte);
  if (!message || closed_) return;
  const double ticks_per_ms = kTicksPerQuarter * 1000.0 / kMicrosecondsPerQuarter;
  // At 2 ticks per ms, 10.3 ms gives 20.6 and so tick 21.
  uint32_t tick = static_cast<uint32_t>(std::llround(std::max(0.0, time_ms) * ticks_per_ms));
  // A delta is unsigned, so a message stamped earlier than its predecessor takes the predecessor's
  // tick.
  if (tick < last_tick_) tick = last_tick_;
  put_variable_length(track_, tick - last_tick_);
  last_tick_ = tick;
  track_.push_back(message->status);
  track_.push_back(message->data1);
  if (message->length == 3) track_.push_back(message->data2);
}

bool SmfRecorder::close() {
  if (closed_) return file_.ok();
  closed_ = true;
  std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03};  // tempo
  // The tempo takes three bytes: 500000 is 07 A1 20.
  put_be(track, kMicrosecondsPerQuarter, 3);
  track.insert(track.end(), track_.begin(), track_.end());
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});  // end of track
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
  put_be(file, 6, 4);
  put_be(file, 0, 2);  // format 0
  put_be(file, 1, 2);  // one track
  put_be(file, kTicksPerQuarter, 2);
  file.insert(file.end(), {'M', 'T', 'r', 'k'});
  put_be(file, static_cast<uint32_t>(track.size()), 4);
  file.insert(file.end(), track.begin(), track.end());
  return file_.finish(file);
}

}  // namespace host
