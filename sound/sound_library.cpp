// Sound library and the loading of sounds into FM channels.
#include "sound/sound_driver.h"

namespace {

constexpr int kHeaderBytes = 36;  // SBI signature and instrument name
constexpr int kVoiceBytes = 11;
constexpr size_t kNoticeWidth = 79;

const char* const kShortFilesNotice = "                            Sound files too short, skipped:";

// The eleven voice bytes of a sound file, or false when the file ends
// before them.
bool read_voice(const std::vector<uint8_t>& file, uint8_t (&voice)[kVoiceBytes]) {
  if (file.size() < kHeaderBytes + kVoiceBytes) return false;
  for (int k = 0; k < kVoiceBytes; ++k) voice[k] = file[kHeaderBytes + k];
  return true;
}

}  // namespace

// LATAASOUNDI: reads the voices of the sound folder's .bn0 files into the
// library, sound number = position in the folder's listing.
void SoundDriver::LATAASOUNDI() {
  const std::string folder = sound_folder();
  PATH = folder;
  RDI = ".bn0";
  DIRRILENKKI();
  std::string skipped;
  for (int i = 0; i <= 255; ++i) {
    const std::string& name = DIRRI[static_cast<size_t>(i)];
    // An index without a listed name would open ".bn0" alone, which names
    // no sound file (a host folder may still hold a file of that name).
    if (name.empty()) continue;
    std::vector<uint8_t> file;
    const pc::FileStatus status = pc.drives.read(folder + name + ".bn0", file, kHeaderBytes + kVoiceBytes);
    if (status == pc::FileStatus::kMissing || status == pc::FileStatus::kIsDirectory) continue;
    uint8_t voice[kVoiceBytes];
    const bool whole = status == pc::FileStatus::kOk && read_voice(file, voice);
    // A file too short to hold a voice leaves its sound as the reset made it.
    if (!whole) {
      skipped += " " + name;
      continue;
    }
    for (int k = 0; k < kVoiceBytes; ++k) LIBRARY[static_cast<size_t>(i)][37 + k] = voice[k];
  }
  if (skipped.empty()) return;
  std::string notice = kShortFilesNotice + skipped;
  if (notice.size() > kNoticeWidth) notice = notice.substr(0, kNoticeWidth - 3) + "...";
  notices.push_back(notice);
}

// The library read anew from the sound folder, as a reset reads it: after
// the program wrote a sound there. A new file comes last in the folder's
// order, so the sounds that the tables name keep their numbers.
void SoundDriver::reload_sound_library() {
  for (auto& sound : LIBRARY) sound.fill(32);
  for (auto& name : DIRRI) name.clear();
  LATAASOUNDI();
}

// VAIHDASOUNDI: loads sound G into FM channel X6.
void SoundDriver::VAIHDASOUNDI() {
  for (int k = 1; k <= 11; ++k) XB[X6][k] = LIBRARY[G][36 + k];
  DB = X6;
  set_ofs();
  DELLAAFM();
}

// The sounds that table TABLE names into FM channels 1..9, one after the
// other (a table change of the player).
void SoundDriver::load_table_voices() {
  for (X6 = 1; X6 <= 9; ++X6) {
    G = MUTOS[TABLE][X6][1];
    VAIHDASOUNDI();
  }
  X6 = 9;
}

// OTASOUNDI: takes picked sound G - 1 for FM channel X6 of table TABLE.
void SoundDriver::OTASOUNDI() {
  const uint8_t s = static_cast<uint8_t>(G - 1);
  MUTOS[TABLE][X6][1] = s;
  for (int k = 1; k <= 11; ++k) XB[X6][k] = LIBRARY[s][36 + k];
  DB = X6;
  set_ofs();
  DELLAAFM();
}
