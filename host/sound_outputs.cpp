// Live sound: the sound engine on an SDL device, MIDI ports, recorders.
#include "host/sound_outputs.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <filesystem>

#include "host/audio/audio_sdl.h"
#include "host/audio/mixer.h"
#include "host/midi/jack_midi_out.h"
#include "host/midi/midi_ports.h"
#include "host/render/dro_recorder.h"
#include "host/render/smf_recorder.h"
#include "host/startup_notice.h"

namespace host {

namespace {

constexpr const char* kClientName = "sambrelovintrax";
constexpr const char* kPortName = "midi_out";
constexpr int kLiveRateHz = 48000;

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The sound library prints every device it cannot find to standard error,
// over the editor's screen; what is missing is told in the notices instead.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

class LiveSound : public SoundOutputs {
 public:
  explicit LiveSound(pc::Pc& pc) : pc_(pc) {}
  ~LiveSound() override {
    // Sinks leave the PC before they go.
    if (engine_) {
      pc_.fm_port.remove_sink(engine_.get());
      pc_.dsp.remove_sink(engine_.get());
    }
    if (midi_port_) pc_.dsp.remove_sink(midi_port_.get());
    if (smf_) pc_.dsp.remove_sink(smf_.get());
    if (dro_) pc_.fm_port.remove_sink(dro_.get());
    audio_.reset();
  }

  bool open(const Options& options, std::vector<std::string>& notices, std::string& error) {
    if (!open_recorders(options, notices, error)) return false;
    snd_lib_error_set_handler(&quiet_alsa);
    // By default MIDI tracks play on the built-in synthesizer; without its
    // soundfont they are silent, and the notice names the missing file.
    const bool default_font_missing =
        options.midi.empty() && options.soundfont.empty() && !std::filesystem::is_regular_file(default_soundfont());
    const std::string midi = options.midi.empty() ? (default_font_missing ? "none" : "synth") : options.midi;
    open_audio(options, midi == "synth", notices);
    if (default_font_missing) {
      notices.push_back(startup_notice("MIDI: silent, no soundfont " + default_soundfont()));
    } else {
      open_midi(midi, options, notices);
    }
    return true;
  }

  bool finish(std::vector<std::string>& errors) override {
    if (smf_ && !smf_->close()) errors.push_back(smf_->error());
    if (dro_ && !dro_->close()) errors.push_back(dro_->error());
    return errors.empty();
  }

  bool close_gone_midi() override {
    if (!jack_out_ || !jack_out_->server_gone()) return false;
    pc_.dsp.remove_sink(midi_port_.get());
    jack_out_ = nullptr;
    midi_port_.reset();
    return true;
  }

 private:
  void open_audio(const Options& options, bool with_synth, std::vector<std::string>& notices) {
    const auto core = opl_core_from_name(options.opl_core).value_or(OplCore::nuked);
    if (options.audio == "none") {
      notices.push_back(startup_notice("Audio: off"));
      return;
    }
    SoundEngineConfig config{kLiveRateHz,
                             core,
                             with_synth,
                             options.soundfont,
                             gain_of_db(options.mix_fm_db),
                             gain_of_db(options.mix_midi_db)};
    engine_ = std::make_unique<SoundEngine>(config);
    std::string description, error;
    audio_ = SdlAudio::open(*engine_, pc_.now_ms(), options.audio_buffer_frames, description, error);
    if (!audio_) {
      engine_.reset();
      notices.push_back(startup_notice("Audio: " + error + ", running silently"));
      return;
    }
    pc_.fm_port.add_sink(engine_.get());
    pc_.dsp.add_sink(engine_.get());
    for (const std::string& line : audio_notices(description, opl_core_name(core), audio_->latency_ms()))
      notices.push_back(line);
  }

  void open_midi(const std::string& midi, const Options& options, std::vector<std::string>& notices) {
    if (midi == "none") {
      notices.push_back(startup_notice("MIDI: off"));
      return;
    }
    if (midi == "synth") {
      const std::string font = options.soundfont.empty() ? default_soundfont() : options.soundfont;
      if (!engine_)
        notices.push_back(startup_notice("MIDI: built-in synthesizer, silent without audio"));
      else if (!engine_->has_synth())
        notices.push_back(startup_notice("MIDI: " + engine_->synth_error()));
      else
        notices.push_back(startup_notice("MIDI: built-in synthesizer, " + file_name(font)));
      return;
    }
    const bool alsa = midi.rfind("alsa", 0) == 0;
    const bool jack = midi.rfind("jack", 0) == 0;
    if (!alsa && !jack) {
      notices.push_back(startup_notice("MIDI: unknown output " + midi));
      return;
    }
    const std::string target = midi.size() > 5 && midi[4] == ':' ? midi.substr(5) : "";
    std::string description, error;
    if (alsa) {
      midi_port_ = MidiPortSink::open(MidiPortSink::Api::alsa, kClientName, kPortName, target, description, error);
    } else {
      auto jack = JackMidiOut::open(kClientName, kPortName, target, pc_.now_ms(), description, error);
      jack_out_ = jack.get();
      midi_port_ = std::move(jack);
    }
    if (!midi_port_) {
      const size_t detail = error.find('\n');
      notices.push_back(startup_notice("MIDI: " + error.substr(0, detail) + ", MIDI tracks are silent"));
      if (detail != std::string::npos) notices.push_back(startup_notice("      " + error.substr(detail + 1)));
      return;
    }
    pc_.dsp.add_sink(midi_port_.get());
    notices.push_back(startup_notice("MIDI: " + description));
  }

  bool open_recorders(const Options& options, std::vector<std::string>& notices, std::string& error) {
    if (!options.midi_record.empty()) {
      smf_ = std::make_unique<SmfRecorder>(options.midi_record);
      if (!smf_->ok()) {
        error = smf_->error();
        return false;
      }
      pc_.dsp.add_sink(smf_.get());
      notices.push_back(startup_notice("Recording MIDI to " + file_name(options.midi_record)));
    }
    if (!options.opl_record.empty()) {
      dro_ = std::make_unique<DroRecorder>(options.opl_record);
      if (!dro_->ok()) {
        error = dro_->error();
        return false;
      }
      pc_.fm_port.add_sink(dro_.get());
      notices.push_back(startup_notice("Recording FM to " + file_name(options.opl_record)));
    }
    return true;
  }

  pc::Pc& pc_;
  std::unique_ptr<SoundEngine> engine_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<pc::MidiSink> midi_port_;
  JackMidiOut* jack_out_ = nullptr;  // midi_port_, when it is JACK's
  std::unique_ptr<SmfRecorder> smf_;
  std::unique_ptr<DroRecorder> dro_;
};

}  // namespace

std::unique_ptr<SoundOutputs> open_live_sound(const Options& options, pc::Pc& pc, std::vector<std::string>& notices,
                                              std::string& error) {
  auto sound = std::make_unique<LiveSound>(pc);
  if (!sound->open(options, notices, error)) return nullptr;
  return sound;
}

}  // namespace host
