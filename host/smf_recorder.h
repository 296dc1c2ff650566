// Records the MIDI line as a Standard MIDI File (format 0), each message at
// its PC time (one tick = 0.5 ms). The file is written when the recorder
// closes.
#pragma once
#include <string>
#include <vector>

#include "host/midi_parser.h"
#include "pc/ports.h"

namespace host {

class SmfRecorder : public pc::MidiSink {
 public:
  static constexpr int kTicksPerQuarter = 1000;
  static constexpr int kMicrosecondsPerQuarter = 500000;

  explicit SmfRecorder(std::string path) : path_(std::move(path)) {}
  ~SmfRecorder() override { close(); }

  void midi_byte(double time_ms, uint8_t byte) override;
  // Writes the file; false if it cannot be written.
  bool close();

 private:
  std::string path_;
  MidiParser parser_;
  std::vector<uint8_t> track_;
  uint32_t last_tick_ = 0;
  bool closed_ = false;
};

}  // namespace host
