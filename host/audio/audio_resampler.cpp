#include "host/audio/audio_resampler.h"

#include <soxr.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <numeric>
#include <tuple>

namespace host {

namespace {

// High quality: about 130 dB of signal-to-noise, flat to 91% of the lower
// Nyquist frequency. The smallest transform blocks halve the look-ahead
// (8 ms instead of 19 ms from 49716 to 48000 Hz) for a fraction more time.
soxr* make_soxr(int64_t in_rate_hz, int64_t out_rate_hz, Resampler::Phase phase) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const unsigned long phase_flag = phase == Resampler::Phase::minimum ? SOXR_MINIMUM_PHASE : SOXR_LINEAR_PHASE;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ | phase_flag, 0);
  soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  runtime.log2_min_dft_size = 6;
  runtime.log2_large_dft_size = 10;
  soxr_error_t error = nullptr;
  soxr* s = soxr_create(static_cast<double>(in_rate_hz), static_cast<double>(out_rate_hz), 1, &error, &io, &quality,
                        &runtime);
  return error ? nullptr : s;
}

// The first input sample that output frame m reads at.
int64_t input_position(int64_t m, int64_t in_rate_hz, int64_t out_rate_hz) { return m * in_rate_hz / out_rate_hz; }

// The library hands out its output in blocks: how far the input must run
// ahead of an output frame before that frame comes out, found by feeding a
// second of input a few samples at a time. Once per pair of rates.
int64_t measure_lookahead(int64_t in_rate_hz, int64_t out_rate_hz, Resampler::Phase phase) {
  constexpr int kStep = 4;
  soxr* s = make_soxr(in_rate_hz, out_rate_hz, phase);
  if (!s) return 0;
  std::vector<float> in(kStep, 0.0f), out(static_cast<size_t>(out_rate_hz));
  int64_t fed = 0, got = 0, worst = 0;
  while (fed < in_rate_hz) {
    size_t used = 0, made = 0;
    soxr_process(s, in.data(), kStep, &used, out.data(), out.size(), &made);
    fed += static_cast<int64_t>(used);
    // Frames got .. got + made - 1 came out now, the first needing the most.
    if (made > 0) worst = std::max(worst, fed - input_position(got, in_rate_hz, out_rate_hz));
    got += static_cast<int64_t>(made);
  }
  soxr_delete(s);
  return worst + kStep;
}

int64_t shared_lookahead(int64_t in_rate_hz, int64_t out_rate_hz, Resampler::Phase phase) {
  static std::mutex mutex;
  static std::map<std::tuple<int64_t, int64_t, Resampler::Phase>, int64_t> lookaheads;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto key = std::make_tuple(in_rate_hz, out_rate_hz, phase);
  auto found = lookaheads.find(key);
  if (found != lookaheads.end()) return found->second;
  const int64_t lookahead = measure_lookahead(in_rate_hz, out_rate_hz, phase);
  lookaheads[key] = lookahead;
  return lookahead;
}

}  // namespace

Resampler::Resampler(int in_rate_hz, int out_rate_hz, Phase phase)
    : in_rate_hz_(in_rate_hz), phase_(phase), out_rate_hz_(out_rate_hz) {
  constexpr int64_t kLongestPeriodS = 1;
  const int64_t period = out_rate_hz / std::gcd(in_rate_hz, out_rate_hz);
  period_frames_ = period <= kLongestPeriodS * out_rate_hz ? period : 0;
  if (in_rate_hz == out_rate_hz) return;
  soxr_ = make_soxr(in_rate_hz_, out_rate_hz_, phase_);
  lookahead_ = shared_lookahead(in_rate_hz_, out_rate_hz_, phase_);
}

void Resampler::restart_at(int64_t out_frame) {
  if (log_) {
    log_->steps.push_back({Log::Kind::restart, out_frame});
  } else if (soxr_) {
    soxr_clear(soxr_);
  }
  ready_from_ = ready_end_ = 0;
  pulled_ = out_frame;
  pushed_ = out_frame * in_rate_hz_ / out_rate_hz_;
}

Resampler::~Resampler() {
  if (soxr_) soxr_delete(soxr_);
}

int64_t Resampler::input_needed(int64_t out_frames) const {
  if (out_frames <= 0) return 0;
  if (!soxr_) return out_frames;
  return input_position(out_frames - 1, in_rate_hz_, out_rate_hz_) + 1 + lookahead_;
}

void Resampler::push(const float* in, int n) {
  if (n <= 0) return;
  pushed_ += n;
  if (log_) {
    log_->steps.push_back({Log::Kind::push, n});
    log_->input.insert(log_->input.end(), in, in + n);
    return;
  }
  if (!soxr_) {
    make_room(static_cast<size_t>(n));
    std::copy_n(in, n, ready_.begin() + static_cast<std::ptrdiff_t>(ready_end_));
    ready_end_ += static_cast<size_t>(n);
    return;
  }
  // Room for all the output this input can give, and some the library held.
  const size_t room = static_cast<size_t>(n * out_rate_hz_ / in_rate_hz_) + 4096;
  size_t used_all = 0;
  while (used_all < static_cast<size_t>(n)) {
    make_room(room);
    size_t used = 0, made = 0;
    soxr_process(soxr_, in + used_all, static_cast<size_t>(n) - used_all, &used, ready_.data() + ready_end_, room,
                 &made);
    used_all += used;
    ready_end_ += made;
    if (used == 0 && made == 0) break;  // the library takes no more: a fault
  }
}

// The buffer only grows (it soon has the size the stream needs), so the
// audio thread neither allocates nor clears memory on each push.
void Resampler::make_room(size_t frames) {
  if (ready_.size() < ready_end_ + frames) ready_.resize(ready_end_ + frames);
}

void Resampler::pull(float* out, int n) {
  if (log_) {
    log_->steps.push_back({Log::Kind::pull, n, out});
    pulled_ += n;
    return;
  }
  const size_t have = std::min(static_cast<size_t>(n), ready_end_ - ready_from_);
  std::copy_n(ready_.begin() + static_cast<std::ptrdiff_t>(ready_from_), have, out);
  std::fill(out + have, out + n, 0.0f);  // only if too little was pushed
  taken(have, n);
}

void Resampler::drop(int n) {
  if (log_) {
    log_->steps.push_back({Log::Kind::drop, n});
    pulled_ += n;
    return;
  }
  taken(std::min(static_cast<size_t>(n), ready_end_ - ready_from_), n);
}

// have of the n frames pulled came from the converted ones.
void Resampler::taken(size_t have, int n) {
  ready_from_ += have;
  pulled_ += n;
  if (ready_from_ > 16384) {
    std::copy(ready_.begin() + static_cast<std::ptrdiff_t>(ready_from_),
              ready_.begin() + static_cast<std::ptrdiff_t>(ready_end_), ready_.begin());
    ready_end_ -= ready_from_;
    ready_from_ = 0;
  }
}

void Resampler::replay(const Log& log) {
  const float* input = log.input.data();
  for (const Log::Step& step : log.steps) {
    const int n = static_cast<int>(step.n);
    switch (step.kind) {
      case Log::Kind::push:
        push(input, n);
        input += n;
        break;
      case Log::Kind::pull:
        pull(step.out, n);
        break;
      case Log::Kind::drop:
        drop(n);
        break;
      case Log::Kind::restart:
        restart_at(step.n);
        break;
    }
  }
}

}  // namespace host
