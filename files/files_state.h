// Drive prefix, listing folder and the names of the latest listing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/drives.h"

struct FilesState {
  static constexpr int MAXDIRSIZE = 255;
  std::string DAR;   // drive letter
  std::string PATH;  // folder to list; the listing leaves its pattern here
  std::string RDI;   // extension with its dot
  std::array<std::string, 256> DIRRI{};
  int16_t COUNT = 0;
  std::vector<pc::DirEntry> DIR;  // records of the listing while it runs
  // Command-line parameters; one not beginning with "-" is the listing folder.
  std::vector<std::string> params;
};
