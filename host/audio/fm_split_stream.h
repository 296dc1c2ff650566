// The FM chip's nine channels as nine streams of output-rate samples: the
// chip runs once, and each channel's share of its output is resampled on
// its own, so that the nine add up to the FmStream of the same writes (the
// resampler is linear). For a core that can tell its channels apart (see
// OplChip::splits_channels). It never rests. One thread at a time.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/audio/audio_resampler.h"
#include "host/audio/fm_stream.h"
#include "host/audio/opl_chip.h"

namespace host {

class FmSplitStream {
 public:
  static constexpr int kChannels = 9;

  FmSplitStream(OplCore core, int rate_hz, float gain);

  // Writes arrive in time order; one that changes nothing is left out, as
  // FmStream leaves it out.
  void add(double time_ms, uint8_t reg, uint8_t value);
  // The next frames of each channel into mono_by_channel[c] (null: not
  // wanted).
  void render(float* const* mono_by_channel, int frames);

 private:
  struct Write {
    double time_ms;
    uint8_t reg;
    uint8_t value;
  };
  void run_chip_until(int64_t chip_sample);
  static int64_t chip_sample_of(double time_ms);

  OplChip chip_;
  std::array<std::unique_ptr<Resampler>, kChannels> resamplers_;
  float gain_;
  std::deque<Write> pending_;
  FmRegisterShadow shadow_;
  int64_t chip_pos_ = 0;
  int64_t frames_ = 0;
  std::vector<int16_t> mixed_, shares_;
  std::vector<float> share_;
};

}  // namespace host
