#include "host/audio/fm_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr float kChipFullScale = 32768.0f;
}

FmStream::FmStream(OplCore core, int rate_hz, float gain, bool rest_when_silent, Resampler::Phase phase)
    : chip_(core),
      resampler_(OplChip::kRateHz, rate_hz, phase),
      rate_hz_(rate_hz),
      gain_(gain),
      period_(rest_when_silent ? resampler_.period_frames() : 0) {}

void FmStream::add(double time_ms, uint8_t reg, uint8_t value) {
  if (shadow_.changes(reg, value)) pending_.push_back({time_ms, reg, value});
}

int64_t FmStream::chip_sample_of(double time_ms) const {
  return static_cast<int64_t>(std::llround((time_ms + offset_ms_) * OplChip::kRateHz / 1000.0));
}

// Renders the chip span by span, each write landing on its own sample; the
// spans go into the resampler.
void FmStream::run_chip_until(int64_t chip_sample) {
  while (chip_pos_ < chip_sample) {
    while (!pending_.empty() && chip_sample_of(pending_.front().time_ms) <= chip_pos_) {
      chip_.write(pending_.front().reg, pending_.front().value);
      pending_.pop_front();
      ++writes_applied_;
    }
    int64_t end = chip_sample;
    if (!pending_.empty()) end = std::min(end, chip_sample_of(pending_.front().time_ms));
    const int n = static_cast<int>(end - chip_pos_);
    chip_block_.resize(static_cast<size_t>(n));
    chip_float_.resize(static_cast<size_t>(n));
    chip_.render(chip_block_.data(), n);
    for (int i = 0; i < n; ++i) chip_float_[i] = chip_block_[i] * (gain_ / kChipFullScale);
    resampler_.push(chip_float_.data(), n);
    chip_pos_ = end;
  }
}

void FmStream::render(float* mono, int frames) {
  while (frames > 0) {
    const int n = resting_ ? rest(mono, frames) : run(mono, frames);
    mono += n;
    frames -= n;
  }
}

// Runs up to the next period boundary at most; there, the chip may be found
// silent for a whole period, and the stream rests from that boundary on.
int FmStream::run(float* mono, int frames) {
  int n = frames;
  if (period_ > 0) n = static_cast<int>(std::min<int64_t>(n, (frames_ / period_ + 1) * period_ - frames_));
  run_chip_until(resampler_.input_needed(frames_ + n));
  resampler_.pull(mono, n);
  frames_ += n;
  if (period_ > 0 && frames_ % period_ == 0) check_silence_at_boundary();
  return n;
}

void FmStream::check_silence_at_boundary() {
  const bool silent = chip_.silent() && writes_applied_ == writes_at_boundary_;
  writes_at_boundary_ = writes_applied_;
  // Silent now and at the boundary before, with no write between: all the
  // resampler holds around here is the chip's silence.
  if (silent && silent_at_boundary_) resting_ = true;
  silent_at_boundary_ = chip_.silent();
}

// Silence until the first frame at which a running stream would apply the
// next write; its chip clocks keep time meanwhile.
int FmStream::rest(float* mono, int frames) {
  const int64_t wake_frame =
      pending_.empty() ? INT64_MAX : first_frame_reaching(chip_sample_of(pending_.front().time_ms));
  // The resampler restarts at the period boundary before the wake frame.
  const int64_t restart = wake_frame == INT64_MAX ? INT64_MAX : wake_frame / period_ * period_;
  const int n = static_cast<int>(std::min<int64_t>(frames, std::max<int64_t>(0, restart - frames_)));
  std::fill(mono, mono + n, 0.0f);
  frames_ += n;
  const int64_t chip_at = resampler_.input_needed(frames_);
  chip_.skip(chip_at - chip_pos_);
  chip_pos_ = std::max(chip_pos_, chip_at);
  if (n < frames) wake(restart, chip_sample_of(pending_.front().time_ms));
  return n;
}

void FmStream::pass_silence(int64_t frames) {
  if (!resting_ || frames <= 0) return;
  frames_ += frames;
  const int64_t chip_at = resampler_.input_needed(frames_);
  chip_.skip(chip_at - chip_pos_);
  chip_pos_ = std::max(chip_pos_, chip_at);
}

// The first output frame whose input reaches chip_sample.
int64_t FmStream::first_frame_reaching(int64_t chip_sample) const {
  int64_t frame = std::max<int64_t>(frames_, (chip_sample - resampler_.lookahead()) * rate_hz_ / OplChip::kRateHz - 2);
  while (resampler_.input_needed(frame + 1) <= chip_sample) ++frame;
  return frame;
}

// Restarts the resampler at a period boundary at or before the output
// position, fed the chip's silence up to the write's sample, and drops the
// output up to the position (it went out as silence).
void FmStream::wake(int64_t restart_frame, int64_t write_sample) {
  resting_ = false;
  silent_at_boundary_ = false;
  restart_frame = std::min(restart_frame, frames_ / period_ * period_);
  resampler_.restart_at(restart_frame);
  const int64_t silent_until = std::max(write_sample, chip_pos_);
  chip_.skip(silent_until - chip_pos_);
  chip_pos_ = silent_until;
  silence_.assign(static_cast<size_t>(chip_pos_ - resampler_.input_pushed()), 0.0f);
  resampler_.push(silence_.data(), static_cast<int>(silence_.size()));
  run_chip_until(resampler_.input_needed(frames_));
  resampler_.drop(static_cast<int>(frames_ - restart_frame));
}

}  // namespace host
