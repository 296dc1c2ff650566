// The editor's parameter, the last one that is no option: a song file of
// the host to start with, or the listing folder, a DOS path of the drives.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/pc.h"

namespace host {

struct EditorParameter {
  std::vector<std::string> params;  // the parameters for the program (a song file taken out)
  std::string start_song;           // the song file's name part; empty: none
  std::string notice;               // the start-up screen's line about it
};

// DOS names know no case: NAME.SOD is a song file as NAME.sod is.
bool has_song_extension(const std::filesystem::path& file);

// Reads the parameter once the drives are mapped. A song file's folder is
// joined onto the song folder, as the song folder it is loaded from and
// written to; a folder of the drives stays the listing folder. False with
// the reason for anything else.
bool read_editor_parameter(const Options& options, pc::Pc& pc, EditorParameter& parameter, std::string& error);

}  // namespace host
