// The listing layer: the configuration file's drive, the folder paths and
// the directory listing the sound library and the file pickers read.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/drives.h"
#include "song/song_data.h"

class Listing : public SongData {
 public:
  Listing(pc::Pc& pc, ProgramOptions options = {}) : SongData(pc, std::move(options)), params(this->options.params) {}

  static constexpr int MAXDIRSIZE = 255;  // the most names a listing keeps
  std::string DAR;                        // drive letter
  std::string PATH;                       // folder to list; the listing leaves its pattern here
  std::string RDI;                        // extension with its dot
  std::array<std::string, 256> DIRRI{};   // the listed names, at most 8 characters
  int16_t COUNT = 0;                      // how many names the listing found
  std::vector<pc::DirEntry> DIR;          // records of the listing while it runs
  // Command-line parameters; one not beginning with "-" is the listing folder.
  std::vector<std::string> params;

  // --- configuration, paths and listing (listing/paths_config.cpp) ---
  void LOADER2();                                  // LOADER2: the drive letter from the configuration file
  bool has_drive() const { return !DAR.empty(); }  // the configuration file named one
  std::string song_folder() const;                 // the song folder on drive DAR, with its closing "\"
  std::string sound_folder() const;                // the sound folder on drive DAR, with its closing "\"
  void DIRRILENKKI();  // DIRRILENKKI: lists folder PATH for extension RDI into DIRRI[0..COUNT-1]
  void PRINTFILES();   // PRINTFILES: the name parts of the listed files, cut to 8 characters
  void HITTO();        // HITTO: empties the listed names 1..255; entry 0 stays
};
