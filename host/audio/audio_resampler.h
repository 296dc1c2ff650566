// Sample rate conversion of one mono stream by a fixed ratio, through
// libsoxr at its high quality, linear phase (a look-ahead of 8 ms at
// 49716 -> 48000 Hz) or minimum phase (6 ms, the same signal-to-noise,
// passband and alias rejection, but a group delay after the look-ahead). Output frame m is the input
// stream read at time m / out_rate (the library takes out its own delay).
// It looks ahead: input_needed() says how much input the next pull needs.
//
// A resampler can also record instead of convert: its positions move as
// before, but what it is given and asked for goes into a Log, and another
// resampler of the same rates replays the log, on another thread, into
// the very outputs the recording one was asked to fill.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

namespace host {

class Resampler {
 public:
  struct Log {
    enum class Kind { push, pull, drop, restart };
    struct Step {
      Kind kind;
      int64_t n;             // samples pushed, frames pulled or dropped; the restart frame
      float* out = nullptr;  // where pulled frames go
    };
    std::vector<Step> steps;
    std::vector<float> input;  // the samples of the pushes, one after another
    void clear() {
      steps.clear();
      input.clear();
    }
  };

  enum class Phase { linear, minimum };
  Resampler(int in_rate_hz, int out_rate_hz, Phase phase = Phase::linear);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // The number of input samples (counted from the start) that must have
  // been pushed before the output reaches out_frames frames in all.
  int64_t input_needed(int64_t out_frames) const;
  int64_t input_pushed() const { return pushed_; }
  int64_t output_pulled() const { return pulled_; }
  // How far ahead of the output the input must run, in input samples.
  int64_t lookahead() const { return lookahead_; }

  // Output frames after which the input and output positions meet on a
  // whole sample again (0: too far apart to matter).
  int64_t period_frames() const { return period_frames_; }
  // Starts afresh at output frame out_frame, a multiple of period_frames(),
  // as if the input had been silent for long: the output from there is the
  // one the running conversion would give after silence.
  void restart_at(int64_t out_frame);

  void push(const float* in, int n);
  // Produces n frames; input_needed(output_pulled() + n) must be pushed.
  void pull(float* out, int n);
  // As pull, for frames nobody hears.
  void drop(int n);

  // From now on records into log (nullptr: converts again). The outputs of
  // the pulls must stay in place until the log is replayed.
  void record_into(Log* log) { log_ = log; }
  // Does what a recording resampler logged.
  void replay(const Log& log);

 private:
  int64_t in_rate_hz_;
  Phase phase_;
  int64_t out_rate_hz_;
  soxr* soxr_ = nullptr;  // none when the rates are equal
  int64_t lookahead_ = 0;
  int64_t period_frames_ = 0;
  int64_t pushed_ = 0;
  int64_t pulled_ = 0;
  std::vector<float> ready_;  // converted, not yet pulled: ready_from_ .. ready_end_
  size_t ready_from_ = 0;
  size_t ready_end_ = 0;
  void make_room(size_t frames);
  void taken(size_t have, int n);
  Log* log_ = nullptr;  // recording into it
};

}  // namespace host
