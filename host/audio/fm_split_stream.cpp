/*
 * Queued register writes drive one chip, whose per-channel output feeds nine resamplers kept in
 * lockstep. render() works out how much chip input its frames need, runs the chip that far,
 * applying writes on the way, then advances every resampler equally. A write added after the chip
 * has passed its time lands late.
 */
#include "host/audio/fm_split_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr float kChipFullScale = 32768.0f;
}

FmSplitStream::FmSplitStream(OplCore core, int rate_hz, float gain) : chip_(core), gain_(gain) {
  for (auto& resampler : resamplers_) resampler = std::make_unique<Resampler>(OplChip::kRateHz, rate_hz);
}

void FmSplitStream::add(double time_ms, uint8_t reg, uint8_t value) {
  if (shadow_.changes(reg, value)) pending_.push_back({time_ms, reg, value});
}

int64_t FmSplitStream::chip_sample_of(double time_ms) {
  return static_cast<int64_t>(std::llround(time_ms * OplChip::kRateHz / 1000.0));
}

// As FmStream runs its chip: span by span, each write on its own sample.
void FmSplitStream::run_chip_until(int64_t chip_sample) {
  while (chip_pos_ < chip_sample) {
    // Overdue writes land here too. Afterwards the front write lies beyond chip_pos_, so the span
    // below has at least one sample and the loop advances.
    while (!pending_.empty() && chip_sample_of(pending_.front().time_ms) <= chip_pos_) {
      chip_.write(pending_.front().reg, pending_.front().value);
      pending_.pop_front();
    }
    int64_t end = chip_sample;
    if (!pending_.empty()) end = std::min(end, chip_sample_of(pending_.front().time_ms));
    const int n = static_cast<int>(end - chip_pos_);
    mixed_.resize(static_cast<size_t>(n));
    shares_.resize(static_cast<size_t>(n) * kChannels);
    share_.resize(static_cast<size_t>(n));
    chip_.render_channels(mixed_.data(), shares_.data(), n);
    for (int c = 0; c < kChannels; ++c) {
      // Shares are interleaved: sample 2 of channel 3 is at 9 * 2 + 3 = 21.
      for (int i = 0; i < n; ++i)
        share_[static_cast<size_t>(i)] = shares_[static_cast<size_t>(kChannels * i + c)] * (gain_ / kChipFullScale);
      resamplers_[static_cast<size_t>(c)]->push(share_.data(), n);
    }
    chip_pos_ = end;
  }
}

void FmSplitStream::render(float* const* mono_by_channel, int frames) {
  // Resampler 0 answers for all nine, which have the same rates and pushes.
  run_chip_until(resamplers_[0]->input_needed(frames_ + frames));
  for (int c = 0; c < kChannels; ++c) {
    // An unwanted channel still drops its frames, or its resampler would fall behind.
    if (mono_by_channel[c] != nullptr)
      resamplers_[static_cast<size_t>(c)]->pull(mono_by_channel[c], frames);
    else
      resamplers_[static_cast<size_t>(c)]->drop(frames);
  }
  frames_ += frames;
}

}  // namespace host
