#include "host/audio/synth_stream.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {
// Quiet is checked on a fixed grid of frames, so that resting does not
// depend on how the stream is cut into calls.
constexpr int64_t kCheckFrames = 1024;
constexpr int kQuietCellsToRest = 8;   // about 0.17 s at 48 kHz
constexpr float kInaudible = 1.0e-6f;  // -120 dB: a rung-out reverb
}  // namespace

SynthStream::SynthStream(int rate_hz, const std::string& soundfont, bool rest_when_silent, float gain, bool by_channel)
    : synth_(rate_hz, soundfont, gain, by_channel), rate_hz_(rate_hz), rest_when_silent_(rest_when_silent) {}

void SynthStream::add(double time_ms, uint8_t byte) { pending_.push_back({time_ms, byte}); }

int64_t SynthStream::frame_of(double time_ms) const {
  return static_cast<int64_t>(std::llround((time_ms + offset_ms_) * rate_hz_ / 1000.0));
}

template <typename Render>
void SynthStream::run(int frames, const Render& render) {
  const int64_t start = frames_, end = frames_ + frames;
  while (frames_ < end) {
    while (!pending_.empty() && frame_of(pending_.front().time_ms) <= frames_) {
      synth_.byte(pending_.front().byte);
      pending_.pop_front();
      resting_ = false;
      quiet_cells_ = 0;
    }
    int64_t stop = std::min(end, (frames_ / kCheckFrames + 1) * kCheckFrames);
    if (!pending_.empty()) stop = std::min(stop, frame_of(pending_.front().time_ms));
    render(frames_ - start, static_cast<int>(stop - frames_));
  }
}

void SynthStream::render_add(float* stereo, int frames) {
  run(frames, [&](int64_t at, int n) { render_span(stereo + at * 2, n); });
}

void SynthStream::render_channels_add(float* const* stereo_by_channel, int frames) {
  run(frames, [&](int64_t at, int n) {
    float* out[MidiSynth::kChannels];
    for (int k = 0; k < MidiSynth::kChannels; ++k)
      out[k] = stereo_by_channel[k] != nullptr ? stereo_by_channel[k] + at * 2 : nullptr;
    synth_.render_channels_add(out, n);
    frames_ += n;
  });
}

// A span within one check cell; at the cell's end, a cell without a voice
// and without an audible sample counts towards rest.
void SynthStream::render_span(float* stereo, int frames) {
  if (!resting_) cell_peak_ = std::max(cell_peak_, synth_.render_add(stereo, frames));
  frames_ += frames;
  if (resting_ || frames_ % kCheckFrames != 0) return;
  const bool quiet = synth_.active_voices() == 0 && cell_peak_ < kInaudible;
  quiet_cells_ = quiet ? quiet_cells_ + 1 : 0;
  cell_peak_ = 0.0f;
  resting_ = rest_when_silent_ && quiet_cells_ >= kQuietCellsToRest;
}

}  // namespace host
