#include "host/render/render_pipeline.h"

#include <cmath>

namespace host {

namespace {
// Four seconds of audio in flight (about 3 MB of buffers): enough that a
// block heavy for one lane and light for the other evens out, so that each
// lane runs at its own pace rather than both at the slower one's per block.
constexpr size_t kMaxInFlight = 16;
constexpr int kChunkFrames = 4096;  // the engine's own render step
}  // namespace

struct RenderPipeline::Block {
  struct FmWrite {
    double time_ms;
    uint8_t reg;
    uint8_t value;
  };
  struct MidiByte {
    double time_ms;
    uint8_t byte;
  };
  int64_t frames = 0;
  std::vector<FmWrite> fm;
  std::vector<MidiByte> midi;
  Resampler::Log fm_resampling;  // the chip's samples, to go to the output rate
  std::vector<float> fm_out;     // mono
  std::vector<float> synth_out;  // stereo
  bool chip_done = false;
  bool fm_done = false;  // chip and resampler
  bool synth_done = false;
};

// One thread that does its part of each block, in order.
class RenderPipeline::Lane {
 public:
  using Work = std::function<void(Block&)>;
  // first runs on the lane's thread before any block; a block done goes
  // on to next.
  Lane(Work work, bool Block::*done, std::function<void()> first = {}, Lane* next = nullptr)
      : work_(std::move(work)), first_(std::move(first)), done_(done), next_(next), thread_([this] { run(); }) {}
  ~Lane() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void submit(std::shared_ptr<Block> block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(block));
    }
    wake_.notify_all();
  }
  void wait_for(const Block& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_signal_.wait(lock, [&] { return block.*done_; });
  }

 private:
  void run() {
    if (first_) first_();
    for (;;) {
      std::shared_ptr<Block> block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        block = std::move(queue_.front());
        queue_.pop_front();
      }
      work_(*block);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        (*block).*done_ = true;
      }
      done_signal_.notify_all();
      if (next_) next_->submit(std::move(block));
    }
  }

  Work work_;
  std::function<void()> first_;
  bool Block::*done_;
  Lane* next_;
  std::mutex mutex_;
  std::condition_variable wake_, done_signal_;
  std::deque<std::shared_ptr<Block>> queue_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};

RenderPipeline::RenderPipeline(const SoundEngineConfig& config) : config_(config), open_(std::make_shared<Block>()) {
  // The soundfont's load is the longest piece of set-up: it starts first.
  if (config.midi_synth) start_synth_lane();
  // Both streams render in the engine's steps, so that the result is its.
  // The FM stream's resampling is done on a lane after the chip's.
  fm_ = std::make_unique<FmStream>(config.core, config.rate_hz, config.fm_gain, config.rest_when_silent);
  resampler_ = std::make_unique<Resampler>(OplChip::kRateHz, config.rate_hz);
  resample_lane_ = std::make_unique<Lane>([this](Block& b) { resampler_->replay(b.fm_resampling); }, &Block::fm_done);
  fm_lane_ = std::make_unique<Lane>(
      [this](Block& b) {
        for (const auto& w : b.fm) fm_->add(w.time_ms, w.reg, w.value);
        b.fm_out.resize(static_cast<size_t>(b.frames));
        fm_->defer_resampling(&b.fm_resampling);
        for (int64_t at = 0; at < b.frames; at += kChunkFrames)
          fm_->render(b.fm_out.data() + at, static_cast<int>(std::min<int64_t>(kChunkFrames, b.frames - at)));
      },
      &Block::chip_done, std::function<void()>(), resample_lane_.get());
}

void RenderPipeline::start_synth_lane() {
  auto loaded = std::make_shared<std::promise<void>>();
  synth_loaded_ = loaded->get_future().share();
  synth_lane_ = std::make_unique<Lane>(
      [this](Block& b) {
        b.synth_out.assign(static_cast<size_t>(b.frames) * 2, 0.0f);
        if (!synth_->ok()) return;  // silence, as an engine without one
        for (const auto& m : b.midi) synth_->add(m.time_ms, m.byte);
        for (int64_t at = 0; at < b.frames; at += kChunkFrames)
          synth_->render_add(b.synth_out.data() + at * 2,
                             static_cast<int>(std::min<int64_t>(kChunkFrames, b.frames - at)));
      },
      &Block::synth_done,
      [this, loaded] {
        synth_ = std::make_unique<SynthStream>(config_.rate_hz, config_.soundfont, config_.rest_when_silent,
                                               config_.synth_gain);
        loaded->set_value();
      });
}

bool RenderPipeline::has_synth() const {
  if (!synth_lane_) return false;
  synth_loaded_.wait();
  return synth_->ok();
}

std::string RenderPipeline::synth_error() const {
  if (!synth_lane_) return {};
  synth_loaded_.wait();
  return synth_->error();
}

RenderPipeline::~RenderPipeline() {
  // The lanes finish what they hold before the streams go.
  fm_lane_.reset();
  resample_lane_.reset();
  synth_lane_.reset();
}

void RenderPipeline::fm_write(double time_ms, uint8_t reg, uint8_t value) {
  open_->fm.push_back({time_ms, reg, value});
}

void RenderPipeline::midi_byte(double time_ms, uint8_t byte) {
  if (synth_lane_) open_->midi.push_back({time_ms, byte});
}

// The FM stream runs its chip ahead of the output: the audio is cut that
// much before the time whose events are all in.
void RenderPipeline::render_until(double time_ms) {
  open_->frames += cut_.frames_up_to(time_ms - fm_->lookahead_ms());
  if (open_->frames >= BlockCut::kBlockFrames) dispatch();
}

void RenderPipeline::finish(double end_ms) {
  open_->frames += cut_.frames_up_to(end_ms);
  if (open_->frames > 0) dispatch();
  while (!in_flight_.empty()) deliver_oldest();
}

std::shared_ptr<RenderPipeline::Block> RenderPipeline::fresh_block() {
  if (spare_.empty()) return std::make_shared<Block>();
  std::shared_ptr<Block> block = std::move(spare_.back());
  spare_.pop_back();
  block->frames = 0;
  block->fm.clear();
  block->midi.clear();
  block->fm_resampling.clear();
  block->chip_done = block->fm_done = block->synth_done = false;
  return block;
}

void RenderPipeline::dispatch() {
  in_flight_.push_back(open_);
  fm_lane_->submit(open_);
  if (synth_lane_) synth_lane_->submit(open_);
  open_ = fresh_block();
  while (in_flight_.size() > kMaxInFlight) deliver_oldest();
}

// The synthesizer's output is added to the FM's as the engine adds it.
void RenderPipeline::deliver_oldest() {
  std::shared_ptr<Block> block = std::move(in_flight_.front());
  in_flight_.pop_front();
  resample_lane_->wait_for(*block);
  if (synth_lane_) synth_lane_->wait_for(*block);
  mixed_.resize(static_cast<size_t>(block->frames) * 2);
  for (size_t i = 0; i < block->fm_out.size(); ++i) mixed_[2 * i] = mixed_[2 * i + 1] = block->fm_out[i];
  if (synth_lane_)
    for (size_t i = 0; i < mixed_.size(); ++i) mixed_[i] += block->synth_out[i];
  if (on_audio) on_audio(mixed_);
  spare_.push_back(std::move(block));
}

}  // namespace host
