/*
 * Renders FM channels and MIDI channels as separate outputs on two worker threads. Events gather
 * in the open block; render_until and finish set its length, and dispatch hands it to both workers
 * and puts it in a queue. deliver_oldest takes blocks from the front of that queue, waits for both
 * workers and calls on_audio on the caller's thread. Each worker runs its jobs in order, so the FM
 * stream and the synthesizer see the blocks in song order without a lock of their own.
 */
#include "host/render/split_pipeline.h"

#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace host {

namespace {
constexpr size_t kMaxInFlight = 16;
constexpr int kChunkFrames = 4096;
}  // namespace

struct SplitPipeline::Block {
  struct FmWrite {
    double time_ms;
    uint8_t reg, value;
  };
  struct MidiByte {
    double time_ms;
    uint8_t byte;
  };
  // Stereo frames count once here: a MIDI output holds twice this many floats, an FM output
  // exactly this many.
  int64_t frames = 0;
  std::vector<FmWrite> fm;
  std::vector<MidiByte> midi;
  Outputs out;
  std::future<void> fm_done, synth_done;
};

// One thread that runs its jobs in the order given.
class SplitPipeline::Worker {
 public:
  Worker() : thread_([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    // Jobs still queued run before the join returns, since run leaves its loop only once the queue
    // is empty.
    wake_.notify_all();
    thread_.join();
  }
  std::future<void> submit(std::function<void()> job) {
    std::packaged_task<void()> task(std::move(job));
    std::future<void> done = task.get_future();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(task));
    }
    wake_.notify_all();
    return done;
  }

 private:
  void run() {
    for (;;) {
      std::packaged_task<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // The job runs outside the lock, so submit never waits for rendering. An exception it throws
      // is kept in the future.
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};

SplitPipeline::SplitPipeline(const SoundEngineConfig& config, const FmWanted& fm, const MidiWanted& midi)
    : config_(config), fm_wanted_(fm), midi_wanted_(midi), open_(std::make_shared<Block>()) {
  for (bool wanted : fm_wanted_) any_fm_ = any_fm_ || wanted;
  for (bool wanted : midi_wanted_) any_midi_ = any_midi_ || wanted;
  // The mix's pipeline cuts its blocks this far before the events' time.
  lookahead_ms_ = Resampler(OplChip::kRateHz, config.rate_hz).lookahead() * 1000.0 / OplChip::kRateHz;
  if (any_fm_) {
    fm_ = std::make_unique<FmSplitStream>(config.core, config.rate_hz, config.fm_gain);
    fm_worker_ = std::make_unique<Worker>();
  }
  if (any_midi_) {
    synth_worker_ = std::make_unique<Worker>();
    // This is the worker's first job, so synth_ is set by the time a block's job uses it.
    synth_worker_->submit([this] {
      synth_ = std::make_unique<SynthStream>(config_.rate_hz, config_.soundfont, false, config_.synth_gain, true);
    });
  }
}

SplitPipeline::~SplitPipeline() {
  // Joining here finishes the queued jobs while the streams and the config they use still exist.
  fm_worker_.reset();
  synth_worker_.reset();
}

void SplitPipeline::fm_write(double time_ms, uint8_t reg, uint8_t value) {
  if (any_fm_) open_->fm.push_back({time_ms, reg, value});
}

void SplitPipeline::midi_byte(double time_ms, uint8_t byte) {
  if (any_midi_) open_->midi.push_back({time_ms, byte});
}

void SplitPipeline::render_until(double time_ms) {
  open_->frames += cut_.frames_up_to(time_ms - lookahead_ms_);
  // A short stretch stays in the open block, and later calls add to it until it is long enough.
  if (open_->frames >= BlockCut::kBlockFrames) dispatch();
}

void SplitPipeline::finish(double end_ms) {
  // No lookahead is taken off here: the last block runs right up to end_ms.
  open_->frames += cut_.frames_up_to(end_ms);
  if (open_->frames > 0) dispatch();
  while (!in_flight_.empty()) deliver_oldest();
}

void SplitPipeline::dispatch() {
  std::shared_ptr<Block> b = open_;
  const size_t frames = static_cast<size_t>(b->frames);
  // Wanted outputs get their full size, in silence; the jobs read an empty vector as not wanted
  // and pass a null pointer for it. The zeros matter for the synthesizer, which adds to what is
  // there.
  for (int c = 0; c < FmSplitStream::kChannels; ++c)
    if (fm_wanted_[static_cast<size_t>(c)]) b->out.fm[static_cast<size_t>(c)].assign(frames, 0.0f);
  for (int k = 0; k < MidiSynth::kChannels; ++k)
    if (midi_wanted_[static_cast<size_t>(k)]) b->out.midi[static_cast<size_t>(k)].assign(2 * frames, 0.0f);
  if (fm_worker_)
    b->fm_done = fm_worker_->submit([this, b] {
      for (const auto& w : b->fm) fm_->add(w.time_ms, w.reg, w.value);
      // A block of 10000 frames is rendered as 4096, 4096 and 1808.
      for (int64_t at = 0; at < b->frames; at += kChunkFrames) {
        float* out[FmSplitStream::kChannels];
        for (size_t c = 0; c < b->out.fm.size(); ++c)
          out[c] = b->out.fm[c].empty() ? nullptr : b->out.fm[c].data() + at;
        fm_->render(out, static_cast<int>(std::min<int64_t>(kChunkFrames, b->frames - at)));
      }
    });
  if (synth_worker_)
    b->synth_done = synth_worker_->submit([this, b] {
      if (!synth_->ok()) return;  // silence, as the mix has
      for (const auto& m : b->midi) synth_->add(m.time_ms, m.byte);
      for (int64_t at = 0; at < b->frames; at += kChunkFrames) {
        float* out[MidiSynth::kChannels];
        for (size_t k = 0; k < b->out.midi.size(); ++k)
          out[k] = b->out.midi[k].empty() ? nullptr : b->out.midi[k].data() + 2 * at;
        synth_->render_channels_add(out, static_cast<int>(std::min<int64_t>(kChunkFrames, b->frames - at)));
      }
    });
  in_flight_.push_back(std::move(b));
  // Later events need a fresh block, because the workers may already be reading the old one. If
  // more than sixteen are queued, the caller then waits for the oldest.
  open_ = std::make_shared<Block>();
  while (in_flight_.size() > kMaxInFlight) deliver_oldest();
}

void SplitPipeline::deliver_oldest() {
  std::shared_ptr<Block> b = std::move(in_flight_.front());
  in_flight_.pop_front();
  // get waits for the job and rethrows what it threw. Without a worker the future was never set,
  // hence the check.
  if (b->fm_done.valid()) b->fm_done.get();
  if (b->synth_done.valid()) b->synth_done.get();
  if (on_audio) on_audio(b->out);
}

}  // namespace host
