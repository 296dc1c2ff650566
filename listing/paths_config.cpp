// Configuration file, folder paths and the directory listing.
#include "listing/listing.h"

namespace {
constexpr uint8_t kListingAttributes = 0x31;  // read-only, directory, archive
}

// LOADER2: the drive letter from the configuration file.
void Listing::LOADER2() {
  DAR.clear();
  std::vector<uint8_t> word;
  // A file shorter than its six words still names the drive if the first
  // word is there; words 2..6 carry nothing.
  if (pc.drives.read("\\editor\\editor.dat", word, 2) != pc::FileStatus::kOk || word.size() < 2) return;
  DAR = std::string(1, static_cast<char>(word[0]));
}

// The two folders of the configured drive that the program lists, reads
// and writes: every path into them starts here.
std::string Listing::song_folder() const { return DAR + ":\\editor\\songdata\\"; }
std::string Listing::sound_folder() const { return DAR + ":\\editor\\sound\\"; }

// DIRRILENKKI: lists the files of folder PATH with extension RDI into
// DIRRI[0..COUNT-1], in the order the file system returns them.
void Listing::DIRRILENKKI() {
  for (const std::string& param : params) {
    if (!param.empty() && param[0] != '-') PATH = param.substr(0, 79);
  }
  PATH = pc.drives.expand(PATH);
  if (PATH.empty() || PATH.back() != '\\') {
    if (pc.drives.is_directory(PATH)) PATH += '\\';
  }
  // Only the directory part counts: a last component that is no directory
  // is a file name and is dropped.
  const size_t cut = PATH.find_last_of('\\');
  PATH = PATH.substr(0, cut + 1) + "*" + RDI;
  COUNT = 0;
  DIR.clear();
  for (const pc::DirEntry& entry : pc.drives.find(PATH, kListingAttributes)) {
    if (COUNT >= MAXDIRSIZE) break;
    DIR.push_back(entry);
    ++COUNT;
  }
  PRINTFILES();
  DIR.clear();
  DIR.shrink_to_fit();
}

// PRINTFILES: the name parts of the listed files, cut to 8 characters.
void Listing::PRINTFILES() {
  for (int i = 0; i < COUNT; ++i) {
    const std::string& name = DIR[static_cast<size_t>(i)].name;
    const size_t dot = name.find('.');
    // A dot at position 2 or later ends the name part; otherwise the whole
    // name counts.
    const std::string part = (dot != std::string::npos && dot >= 1) ? name.substr(0, dot) : name;
    DIRRI[static_cast<size_t>(i)] = part.substr(0, 8);
  }
}

// HITTO: empties the listed names 1..255; entry 0 stays.
void Listing::HITTO() {
  for (int i = 1; i <= 255; ++i) DIRRI[static_cast<size_t>(i)].clear();
}
