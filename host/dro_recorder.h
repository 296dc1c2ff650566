// Records the FM chip's register writes as a DOSBox Raw OPL capture,
// version 2.0, OPL2, each write at its PC time (delays in milliseconds).
// The file is written when the recorder closes.
#pragma once
#include <string>
#include <vector>

#include "pc/ports.h"

namespace host {

class DroRecorder : public pc::FmSink {
 public:
  explicit DroRecorder(std::string path) : path_(std::move(path)) {}
  ~DroRecorder() override { close(); }

  void fm_write(double time_ms, uint8_t reg, uint8_t value) override;
  bool close();

 private:
  struct Write {
    uint32_t time_ms;
    uint8_t reg;
    uint8_t value;
  };
  std::string path_;
  std::vector<Write> writes_;
  bool closed_ = false;
};

}  // namespace host
