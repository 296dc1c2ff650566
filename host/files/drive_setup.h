// Maps the PC's drives onto host folders: the current drive on --root (or
// the user's own copy of the bundled drive), the letter that editor.dat
// names on the same folder unless --drive maps it elsewhere.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/drives.h"

namespace host {

// Where the bundled default drive (sounds, demo songs, editor.dat) is
// looked for, in this order: $SAMBRELOVINTRAX_BUNDLED_DRIVE, the build
// tree beside the program (DIR/drive), the install prefix of the program
// (DIR/../share/sambrelovintrax). Never a path of the machine it was built on.
std::vector<std::filesystem::path> bundled_drive_candidates();
// The first candidate that holds editor/editor.dat; empty when none does.
std::filesystem::path bundled_drive();
// The per-user drive folder, filled from the bundled drive on first run
// without ever overwriting a user's file.
std::filesystem::path user_drive();
// Copies what the user's drive lacks; returns what could not be copied, in
// the system's words (empty when all went well).
std::vector<std::string> fill_user_drive(const std::filesystem::path& from, const std::filesystem::path& to);

// Returns an error text, empty on success. Problems the program can run
// with (no bundled drive, a user drive that could not be filled) go to
// notices, as lines for the start-up screen.
std::string setup_drives(const Options& options, pc::Drives& drives, std::vector<std::string>* notices = nullptr);

// A place on the drives as messages outside the editor's screens name it:
// its host path (the home folder as "~", a folder with its closing "/"),
// not the DOS path the screens show.
std::string host_place(const pc::Drives& drives, const std::string& dos_path);

}  // namespace host
