// A song's timed events to audio output by output: the FM chip runs once
// and gives each FM channel's share (FmSplitStream), the synthesizer runs
// once and gives each MIDI channel's sound, its own reverb and chorus
// included (MidiSynth by channel). Each computes on a thread of its own;
// the audio is cut into blocks where a RenderPipeline of the same
// configuration cuts it, so both give streams of one length, and the
// outputs of each FM core that splits its channels add up to that
// pipeline's mix.
//
//   SplitPipeline split(config, {true, ...}, {...});
//   split.on_audio = [&](const SplitPipeline::Outputs& out) { ... };
//   ... as RenderPipeline: fm_write, midi_byte, render_until, finish ...
#pragma once
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "host/audio/fm_split_stream.h"
#include "host/audio/mixer.h"
#include "host/audio/synth_stream.h"
#include "host/render/block_cut.h"
#include "pc/ports.h"

namespace host {

class SplitPipeline : public pc::FmSink, public pc::MidiSink {
 public:
  using FmWanted = std::array<bool, FmSplitStream::kChannels>;
  using MidiWanted = std::array<bool, MidiSynth::kChannels>;
  // One block of each wanted output: FM channels mono, MIDI channels
  // interleaved stereo; those not wanted are empty.
  struct Outputs {
    std::array<std::vector<float>, FmSplitStream::kChannels> fm;
    std::array<std::vector<float>, MidiSynth::kChannels> midi;
  };

  // FM channels may be wanted only where the core splits them.
  SplitPipeline(const SoundEngineConfig& config, const FmWanted& fm, const MidiWanted& midi);
  ~SplitPipeline() override;
  SplitPipeline(const SplitPipeline&) = delete;
  SplitPipeline& operator=(const SplitPipeline&) = delete;

  void fm_write(double time_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double time_ms, uint8_t byte) override;
  void render_until(double time_ms);
  void finish(double end_ms);
  std::function<void(const Outputs&)> on_audio;

 private:
  struct Block;
  class Worker;
  void dispatch();
  void deliver_oldest();

  SoundEngineConfig config_;
  FmWanted fm_wanted_;
  MidiWanted midi_wanted_;
  bool any_fm_ = false, any_midi_ = false;
  double lookahead_ms_;
  std::unique_ptr<FmSplitStream> fm_;
  std::unique_ptr<SynthStream> synth_;  // made on the synthesizer's thread
  std::unique_ptr<Worker> fm_worker_, synth_worker_;
  std::shared_ptr<Block> open_;
  std::deque<std::shared_ptr<Block>> in_flight_;
  BlockCut cut_{config_.rate_hz};
};

}  // namespace host
