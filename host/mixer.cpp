#include "host/mixer.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
constexpr float kChipFullScale = 32768.0f;
}

SoundEngine::SoundEngine(const SoundEngineConfig& config)
    : config_(config), chip_(config.core), resampler_(OplChip::kRateHz, config.rate_hz) {
  if (config_.midi_synth) synth_ = std::make_unique<MidiSynth>(config_.rate_hz, config_.soundfont);
}

SoundEngine::~SoundEngine() = default;

void SoundEngine::fm_write(double time_ms, uint8_t reg, uint8_t value) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back({time_ms, true, reg, value});
}

void SoundEngine::midi_byte(double time_ms, uint8_t byte) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back({time_ms, false, byte, 0});
}

void SoundEngine::take_queued() {
  std::vector<Event> taken;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    taken.swap(queue_);
  }
  for (const Event& e : taken) (e.fm ? fm_pending_ : midi_pending_).push_back(e);
}

int64_t SoundEngine::chip_sample_of(double time_ms) const {
  return static_cast<int64_t>(std::llround((time_ms + offset_ms_) * OplChip::kRateHz / 1000.0));
}

int64_t SoundEngine::frame_of(double time_ms) const {
  return static_cast<int64_t>(std::llround((time_ms + offset_ms_) * config_.rate_hz / 1000.0));
}

// Renders the chip sample by sample span, each write landing on its own
// sample; the spans go into the resampler.
void SoundEngine::run_chip_until(int64_t chip_sample) {
  while (chip_pos_ < chip_sample) {
    while (!fm_pending_.empty() && chip_sample_of(fm_pending_.front().time_ms) <= chip_pos_) {
      chip_.write(fm_pending_.front().reg, fm_pending_.front().value);
      fm_pending_.pop_front();
    }
    int64_t end = chip_sample;
    if (!fm_pending_.empty()) end = std::min(end, chip_sample_of(fm_pending_.front().time_ms));
    const int n = static_cast<int>(end - chip_pos_);
    chip_block_.resize(static_cast<size_t>(n));
    chip_float_.resize(static_cast<size_t>(n));
    chip_.render(chip_block_.data(), n);
    for (int i = 0; i < n; ++i) chip_float_[i] = chip_block_[i] * (config_.fm_gain / kChipFullScale);
    resampler_.push(chip_float_.data(), n);
    chip_pos_ = end;
  }
}

void SoundEngine::render_fm(float* mono, int frames) {
  run_chip_until(resampler_.input_needed(frames_ + frames));
  resampler_.pull(mono, frames);
}

void SoundEngine::render_midi(float* stereo, int frames) {
  const int64_t end = frames_ + frames;
  while (synth_pos_ < end) {
    while (!midi_pending_.empty() && frame_of(midi_pending_.front().time_ms) <= synth_pos_) {
      if (synth_) synth_->byte(midi_pending_.front().reg);
      midi_pending_.pop_front();
    }
    int64_t stop = end;
    if (!midi_pending_.empty()) stop = std::min(stop, frame_of(midi_pending_.front().time_ms));
    const int n = static_cast<int>(stop - synth_pos_);
    if (synth_) synth_->render_add(stereo + (synth_pos_ - frames_) * 2, n);
    synth_pos_ = stop;
  }
}

void SoundEngine::render(float* stereo, int frames) {
  if (frames <= 0) return;
  take_queued();
  mono_.resize(static_cast<size_t>(frames));
  render_fm(mono_.data(), frames);
  for (int i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono_[i];
  if (synth_) {
    render_midi(stereo, frames);
  } else {
    midi_pending_.clear();
    synth_pos_ = frames_ + frames;
  }
  frames_ += frames;
}

void SoundEngine::render_until(double time_ms, std::vector<float>& stereo) {
  const int64_t target = static_cast<int64_t>(std::llround(time_ms * config_.rate_hz / 1000.0));
  constexpr int64_t kBlock = 4096;
  while (frames_ < target) {
    const int n = static_cast<int>(std::min(kBlock, target - frames_));
    const size_t at = stereo.size();
    stereo.resize(at + static_cast<size_t>(n) * 2);
    render(stereo.data() + at, n);
  }
}

}  // namespace host
