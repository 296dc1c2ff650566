// The FM chip as a stream of output-rate samples: timed register writes
// go in, each applied on the chip sample of its time, and the chip's mono
// output comes out resampled to the output rate. One thread at a time.
// While the chip is silent the stream rests: it gives silence without
// computing the chip or the resampler, and takes up again exactly where a
// running stream would be when the next write falls due.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "host/audio/audio_resampler.h"
#include "host/audio/opl_chip.h"

namespace host {

// The chip's registers as last written, to tell a write that changes
// nothing (a screen that reloads a voice on every pass, say) from one that
// does. The timer and test registers below 0x20 always count: some of their
// bits act on each write.
class FmRegisterShadow {
 public:
  // True if the write may change the chip; notes its value.
  bool changes(uint8_t reg, uint8_t value) {
    if (reg < kFirstVoiceRegister) return true;
    const bool changed = !known_[reg] || values_[reg] != value;
    known_[reg] = true;
    values_[reg] = value;
    return changed;
  }

 private:
  static constexpr uint8_t kFirstVoiceRegister = 0x20;
  bool known_[256] = {};
  uint8_t values_[256] = {};
};

class FmStream {
 public:
  // rest_when_silent: rest while the chip is silent (see above).
  FmStream(OplCore core, int rate_hz, float gain, bool rest_when_silent = true,
           Resampler::Phase phase = Resampler::Phase::linear);

  // Writes arrive in time order; one already due lands on the next sample.
  // One that changes nothing is left out, so it does not end a rest.
  void add(double time_ms, uint8_t reg, uint8_t value);
  // The next frames of the stream.
  void render(float* mono, int frames);

  // Event time + offset = stream time.
  void set_event_offset_ms(double offset_ms) { offset_ms_ = offset_ms; }
  OplCore core() const { return chip_.core(); }
  bool resting() const { return resting_; }
  bool has_pending() const { return !pending_.empty(); }
  // While resting: frames of silence pass without being rendered.
  void pass_silence(int64_t frames);
  // The resampling is left to whoever replays log, with a resampler of the
  // chip's rate and this stream's (nullptr: done here again).
  void defer_resampling(Resampler::Log* log) { resampler_.record_into(log); }
  // How far ahead of the output the chip must run: a write must be in
  // before the output comes this near its time.
  double lookahead_ms() const { return resampler_.lookahead() * 1000.0 / OplChip::kRateHz; }

 private:
  struct Write {
    double time_ms;
    uint8_t reg;
    uint8_t value;
  };
  void run_chip_until(int64_t chip_sample);
  int64_t chip_sample_of(double time_ms) const;
  int run(float* mono, int frames);
  int rest(float* mono, int frames);
  void check_silence_at_boundary();
  int64_t first_frame_reaching(int64_t chip_sample) const;
  void wake(int64_t restart_frame, int64_t write_sample);

  OplChip chip_;
  Resampler resampler_;
  int rate_hz_;
  float gain_;
  double offset_ms_ = 0;
  std::deque<Write> pending_;
  FmRegisterShadow shadow_;
  int64_t chip_pos_ = 0;  // chip samples rendered (or let pass, resting)
  // Resting: the chip is silent and nothing is computed; the output is
  // silence until the next write is due.
  bool resting_ = false;
  int64_t period_;                   // the resampler's period; 0: never rest
  bool silent_at_boundary_ = false;  // at the last period boundary
  int64_t writes_applied_ = 0;
  int64_t writes_at_boundary_ = 0;
  int64_t frames_ = 0;  // output frames rendered
  std::vector<int16_t> chip_block_;
  std::vector<float> chip_float_;
  std::vector<float> silence_;
};

}  // namespace host
