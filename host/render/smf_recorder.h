// Records the MIDI line as a Standard MIDI File (format 0), each message at
// its PC time (one tick = 0.5 ms). The file is written when the recorder
// closes; a recorder that goes unclosed leaves the file that was there.
#pragma once
#include <string>
#include <vector>

#include "host/midi/midi_parser.h"
#include "host/render/recording_file.h"
#include "pc/ports.h"

namespace host {

class SmfRecorder : public pc::MidiSink {
 public:
  static constexpr int kTicksPerQuarter = 1000;
  static constexpr int kMicrosecondsPerQuarter = 500000;

  // Opens the file at once: ok() says whether it can be written.
  explicit SmfRecorder(std::string path) : file_(std::move(path)) {}

  void midi_byte(double time_ms, uint8_t byte) override;
  // Writes the file; false if it cannot be written.
  bool close();
  bool ok() const { return file_.ok(); }
  const std::string& error() const { return file_.error(); }

 private:
  RecordingFile file_;
  MidiParser parser_;
  std::vector<uint8_t> track_;
  uint32_t last_tick_ = 0;
  bool closed_ = false;
};

}  // namespace host
