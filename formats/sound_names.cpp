// Names and SBI bytes of imported sounds.
#include "formats/sound_names.h"

#include <cctype>

#include "formats/song_image.h"

namespace exchange {

namespace {

constexpr size_t kMaxName = 8;

// Letters and digits only: a name DOS takes and no listing misreads.
std::string plain_name(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    // Taking c as unsigned char keeps isalnum defined for bytes above 127, and the c < 128 test
    // then drops any the locale counts as letters.
    if (std::isalnum(c) && c < 128 && out.size() < kMaxName) out.push_back(static_cast<char>(std::toupper(c)));
  }
  return out.empty() ? "SOUND" : out;
}

bool usable(const std::string& name, const std::set<std::string>& taken) {
  // taken is matched exactly, so its names must be in upper case like the candidates.
  return taken.count(name) == 0 && song_image::is_song_file_name(name);
}

}  // namespace

std::string sound_file_name(const std::string& instrument_name, const std::set<std::string>& taken) {
  const std::string base = plain_name(instrument_name);
  if (usable(base, taken)) return base;
  for (int n = 2;; ++n) {
    const std::string number = std::to_string(n);
    // The base gives up only as many characters as the number needs: TRUMPETS becomes TRUMPET2,
    // later TRUMPE10, while PIANO becomes PIANO2.
    const std::string candidate = base.substr(0, kMaxName - number.size()) + number;
    if (usable(candidate, taken)) return candidate;
  }
}

std::vector<uint8_t> sbi_file(const std::string& name, const Voice& voice) {
  std::vector<uint8_t> file = {'S', 'B', 'I', 0x1A};
  // Stopping at 31 characters leaves byte 32 zero, so even a cut name ends in a NUL.
  for (size_t i = 0; i < 32; ++i) file.push_back(i < name.size() && i < 31 ? static_cast<uint8_t>(name[i]) : 0);
  file.insert(file.end(), voice.begin(), voice.end());
  file.insert(file.end(), 5, 0);
  return file;
}

}  // namespace exchange
