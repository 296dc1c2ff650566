// A song's timed events to audio, with the FM chip, its resampler and the
// synthesizer each computing on a thread of its own. The events are cut
// into blocks at the points the caller renders up to; each block goes to
// every thread, and their outputs come back mixed, block by block, in
// order. At most sixteen blocks (four seconds) are in flight, so memory
// stays bounded whatever the song's length. The result is the very stream
// a SoundEngine renders from the same events.
//
//   RenderPipeline pipeline(config);
//   pipeline.on_audio = [&](const std::vector<float>& stereo) { file.write(stereo); };
//   events.add_fm_sink(&pipeline);  events.add_midi_sink(&pipeline);
//   ... each time the program waits: pipeline.render_until(song_ms) ...
//   pipeline.finish(end_ms);
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/mixer.h"
#include "host/render/block_cut.h"

namespace host {

class RenderPipeline : public pc::FmSink, public pc::MidiSink {
 public:
  explicit RenderPipeline(const SoundEngineConfig& config);
  ~RenderPipeline() override;
  RenderPipeline(const RenderPipeline&) = delete;
  RenderPipeline& operator=(const RenderPipeline&) = delete;

  // The synthesizer loads its soundfont on its own thread, beside the
  // program's run: these wait for that.
  bool has_synth() const;
  std::string synth_error() const;

  // Song time; in time order, on the caller's thread.
  void fm_write(double time_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double time_ms, uint8_t byte) override;

  // Every event up to time_ms is in: the audio up to there may be made.
  void render_until(double time_ms);
  // The audio ends at end_ms: waits for every block and hands the rest on.
  void finish(double end_ms);

  // Receives the mixed audio (interleaved stereo) in order, on the caller's
  // thread, from within render_until or finish.
  std::function<void(const std::vector<float>&)> on_audio;

 private:
  struct Block;
  class Lane;
  void dispatch();
  void deliver_oldest();
  std::shared_ptr<Block> fresh_block();
  void start_synth_lane();

  SoundEngineConfig config_;
  std::unique_ptr<FmStream> fm_;
  std::unique_ptr<Resampler> resampler_;  // does the FM stream's resampling, after it
  std::unique_ptr<SynthStream> synth_;    // made on the synthesizer's lane
  std::shared_future<void> synth_loaded_;
  std::unique_ptr<Lane> fm_lane_;
  std::unique_ptr<Lane> resample_lane_;
  std::unique_ptr<Lane> synth_lane_;
  std::shared_ptr<Block> open_;  // the block events go into
  std::deque<std::shared_ptr<Block>> in_flight_;
  std::vector<std::shared_ptr<Block>> spare_;  // delivered blocks, kept for their buffers
  BlockCut cut_{config_.rate_hz};              // frames given to blocks, the open one included
  std::vector<float> mixed_;
};

}  // namespace host
