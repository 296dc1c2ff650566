/*
 * Merges timed FM register writes and MIDI bytes into one stereo stream. Producers append events
 * to a queue under a mutex; each render first hands the queued events to the FM and synthesizer
 * streams, which place them by time, then mixes both outputs. The frame counter is the stream's
 * clock, and rendering and passed silence both advance it.
 */
#include "host/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace host {

SoundEngine::SoundEngine(const SoundEngineConfig& config)
    : config_(config), fm_(config.core, config.rate_hz, config.fm_gain, config.rest_when_silent, config.fm_phase) {
  if (config_.midi_synth)
    synth_ =
        std::make_unique<SynthStream>(config_.rate_hz, config_.soundfont, config_.rest_when_silent, config_.synth_gain);
}

SoundEngine::~SoundEngine() = default;

// A write that changes nothing neither wakes the device nor is queued.
void SoundEngine::fm_write(double time_ms, uint8_t reg, uint8_t value) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  if (!shadow_.changes(reg, value)) return;
  queue_.push_back({time_ms, true, reg, value});
  wake_if_waited_for(lock);
}

void SoundEngine::midi_byte(double time_ms, uint8_t byte) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  queue_.push_back({time_ms, false, byte, 0});
  wake_if_waited_for(lock);
}

void SoundEngine::wake_if_waited_for(std::unique_lock<std::mutex>& lock) {
  if (!wake_) return;
  // Moving the callback out first makes it fire once; unlocking before the call lets it re-arm
  // itself through call_on_next_event without deadlocking on the mutex.
  const std::function<void()> wake = std::move(wake_);
  wake_ = nullptr;
  lock.unlock();
  wake();
}

void SoundEngine::call_on_next_event(std::function<void()> wake) {
  std::unique_lock<std::mutex> lock(queue_mutex_);
  wake_ = std::move(wake);
  if (!queue_.empty()) wake_if_waited_for(lock);
}

void SoundEngine::forget_wake() {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  wake_ = nullptr;
}

bool SoundEngine::idle() const {
  // Events still in queue_ are not seen here; call_on_next_event fires at once for those.
  return fm_.resting() && !fm_.has_pending() && (!synth_ || (synth_->resting() && !synth_->has_pending()));
}

void SoundEngine::pass_silence(int64_t frames) {
  if (frames <= 0 || !idle()) return;
  fm_.pass_silence(frames);
  if (synth_) synth_->pass_silence(frames);
  frames_ += frames;
}

void SoundEngine::set_event_offset_ms(double offset_ms) {
  offset_ms_ = offset_ms;
  fm_.set_event_offset_ms(offset_ms);
  if (synth_) synth_->set_event_offset_ms(offset_ms);
}

void SoundEngine::take_queued() {
  std::vector<Event> taken;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    // The swap keeps the lock short, so producers don't wait while the streams take the events.
    taken.swap(queue_);
  }
  for (const Event& e : taken) {
    if (e.fm)
      fm_.add(e.time_ms, e.reg, e.value);
    else if (synth_)
      synth_->add(e.time_ms, e.reg);
  }
}

bool SoundEngine::resting() const { return fm_.resting() && (!synth_ || synth_->resting()); }

void SoundEngine::render(float* stereo, int frames) {
  if (frames <= 0) return;
  take_queued();
  mono_.resize(static_cast<size_t>(frames));
  fm_.render(mono_.data(), frames);
  // This overwrites the buffer, so it must come before the synthesizer adds to it.
  for (int i = 0; i < frames; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono_[i];
  if (synth_) synth_->render_add(stereo, frames);
  frames_ += frames;
}

void SoundEngine::render_until(double time_ms, std::vector<float>& stereo) {
  // The target counts from the stream's start, so rounding never accumulates: at 44100 Hz, 10 ms
  // gives frame 441. A time already reached appends nothing.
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
