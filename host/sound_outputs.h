// Live sound: the FM chip and the MIDI line of the PC connected to real
// outputs (audio device, MIDI ports, recorders). Whatever is missing is
// named in the notices and left out; the program goes on without it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/pc.h"

namespace host {

class SoundOutputs {
 public:
  virtual ~SoundOutputs() = default;
  // Ends the recordings: false with the reasons if a recording could not
  // be written whole.
  virtual bool finish(std::vector<std::string>& errors) = 0;
  // When the MIDI output's server has gone (JACK shut down), closes the
  // port: MIDI tracks go nowhere from then on, as with --midi=none. True
  // once, when it closed the port.
  virtual bool close_gone_midi() { return false; }
};

// Nullptr with an error when a recording file cannot be written: the
// user asked for a record that would not be made.
std::unique_ptr<SoundOutputs> open_live_sound(const Options& options, pc::Pc& pc, std::vector<std::string>& notices,
                                              std::string& error);

}  // namespace host
