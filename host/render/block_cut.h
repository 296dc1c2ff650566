// How a render cuts the stream into blocks for its lanes: the frames handed
// to blocks so far, and how many more a time brings.
#pragma once
#include <cmath>
#include <cstdint>

namespace host {

class BlockCut {
 public:
  static constexpr int64_t kBlockFrames = 12000;  // a quarter of a second at 48 kHz

  explicit BlockCut(int rate_hz) : rate_hz_(rate_hz) {}
  // The frames up to time_ms not yet given to a block (0 when none), now
  // counted as given.
  int64_t frames_up_to(double time_ms) {
    const int64_t target = static_cast<int64_t>(std::llround(time_ms * rate_hz_ / 1000.0));
    if (target <= cut_) return 0;
    const int64_t frames = target - cut_;
    cut_ = target;
    return frames;
  }

 private:
  int rate_hz_;
  int64_t cut_ = 0;
};

}  // namespace host
