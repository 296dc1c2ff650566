// A render's stems: for each output of the song's routing that a track
// plays on, the sound of that output alone, in a file of its own beside
// the mix (named by the track and the output: 03-fm2.wav, 11-midi5.wav).
// Each stem is a render pipeline of its own that hears only its output's
// events: an FM channel's registers (and the chip's common ones) on a chip
// of its own, a MIDI channel's messages (and the system messages) on a
// synthesizer of its own. Every stem is cut where the mix is cut, so all
// files have the mix's length. Only outputs that played a note keep their
// file.
#pragma once
#include <array>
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
  void render_until(double song_ms);
  void finish(double end_ms);
  // Puts the files of the stems that played a note in place; their names.
  bool commit(std::vector<std::string>& written, std::string& error);

  // The FM channel (0..8) a register belongs to, or -1 for the chip's
  // common registers.
  static int fm_channel_of(uint8_t reg);

 private:
  struct Stem;
  Stem* stem_for_output(int output) const;
  void to_every_midi_stem(double song_ms, uint8_t byte);

  SoundEngineConfig config_;
  std::filesystem::path folder_;
  int format_;
  std::string extension_;
  std::vector<std::unique_ptr<Stem>> stems_;
  std::array<Stem*, 9> fm_{};     // by FM channel
  std::array<Stem*, 16> midi_{};  // by MIDI channel
  // Where the MIDI bytes go: a channel message's data bytes follow its
  // status (running status too); a system message's go to every stem.
  Stem* midi_target_ = nullptr;
  bool midi_to_all_ = false;
  MidiParser notes_;
};

}  // namespace host
