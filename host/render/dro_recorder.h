// Records the FM chip's register writes as a DOSBox Raw OPL capture,
// version 2.0, OPL2, each write at its PC time (delays in milliseconds).
// The file is written when the recorder closes; a recorder that goes
// unclosed leaves the file that was there.
#pragma once
#include <string>
#include <vector>

#include "host/render/recording_file.h"
#include "pc/ports.h"

namespace host {

class DroRecorder : public pc::FmSink {
 public:
  // Opens the file at once: ok() says whether it can be written.
  explicit DroRecorder(std::string path) : file_(std::move(path)) {}

  void fm_write(double time_ms, uint8_t reg, uint8_t value) override;
  bool close();
  bool ok() const { return file_.ok(); }
  const std::string& error() const { return file_.error(); }

 private:
  struct Write {
    uint32_t time_ms;
    uint8_t reg;
    uint8_t value;
  };
  RecordingFile file_;
  std::vector<Write> writes_;
  bool closed_ = false;
};

}  // namespace host
