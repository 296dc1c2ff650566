#include "host/sound_outputs.h"

namespace host {

std::unique_ptr<SoundOutputs> open_live_sound(const Options&, pc::Pc&, std::vector<std::string>& notices) {
  notices.push_back("                               Sound output: none");
  return nullptr;
}

}  // namespace host
