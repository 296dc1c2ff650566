// A render's stems: for each output of the song's routing that a track
// plays on, the sound of that output alone, in a file of its own beside
// the mix (named by the track and the output: 03-fm2.wav, 11-midi5.wav).
// The MIDI channels come from one synthesizer that renders each channel
// apart (SplitPipeline), and so do the FM channels where the core gives
// each channel's share of its output; with the other cores each FM stem is
// a chip of its own that hears only its channel's registers and the
// chip's common ones (its silent channels' output then adds to the
// stem). Every stem is cut where the mix is cut, so all files have the
// mix's length. Only outputs that played a note keep their file.
#pragma once
#include <array>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/mixer.h"
#include "host/midi/midi_parser.h"
#include "pc/ports.h"

namespace host {

class AudioFile;
class RenderPipeline;
class SplitPipeline;

class Stems : public pc::FmSink, public pc::MidiSink {
 public:
  // Output of each track 1..16: 1..16 MIDI channel, 17..25 FM channel 1..9,
  // anything else silent (index 0 unused).
  using Routing = std::array<int, 17>;

  Stems(const SoundEngineConfig& config, std::filesystem::path folder, int format, std::string extension);
  ~Stems() override;

  // Makes a stem for each output a track is routed to; false and an error
  // when a file cannot be made.
  bool open(const Routing& routing, std::string& error);

  void fm_write(double song_ms, uint8_t reg, uint8_t value) override;
  void midi_byte(double song_ms, uint8_t byte) override;
  // The gains the mix's limiter gave its frames, in order (taken and
  // cleared): each stem follows them, so that the stems add up to the
  // limited mix. Stems wait for the gains of their frames.
  void follow_mix_gains(std::vector<float>& gains);
  void render_until(double song_ms);
  void finish(double end_ms);
  // Puts the files of the stems that played a note in place; their names.
  bool commit(std::vector<std::string>& written, std::string& error);

  // The FM channel (0..8) a register belongs to, or -1 for the chip's
  // common registers.
  static int fm_channel_of(uint8_t reg);
  // What a chip of FM channel `channel` alone gets of a common register.
  static uint8_t common_part(uint8_t reg, uint8_t value, size_t channel);

 private:
  struct Stem;
  void write_split(const std::array<std::vector<float>, 9>& fm, const std::array<std::vector<float>, 16>& midi);
  std::unique_ptr<Stem> make_stem(int track, int output, std::string& error);
  void take(Stem& stem, const std::vector<float>& stereo);
  void write_ready(Stem& stem);

  SoundEngineConfig config_;
  std::filesystem::path folder_;
  int format_;
  std::string extension_;
  bool split_fm_;  // the core gives each FM channel's share
  std::unique_ptr<SplitPipeline> split_;
  std::vector<std::unique_ptr<Stem>> stems_;
  std::array<Stem*, 9> fm_{};     // by FM channel
  std::array<Stem*, 16> midi_{};  // by MIDI channel
  MidiParser notes_;              // finds the notes that make a MIDI stem sound
  std::deque<float> gains_;       // the mix's gains from frame gains_from_ on
  int64_t gains_from_ = 0;
};

}  // namespace host
