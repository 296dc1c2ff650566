// Maps the PC's drives onto host folders: the current drive on --root (or
// the user's own copy of the bundled drive), the letter that editor.dat
// names on the same folder unless --drive maps it elsewhere.
#pragma once
#include <filesystem>
#include <string>

#include "host/options.h"
#include "pc/drives.h"

namespace host {

// The bundled default drive of this build (sounds, demo songs, editor.dat).
std::filesystem::path bundled_drive();
// The per-user drive folder, filled from the bundled drive on first run
// without ever overwriting a user's file.
std::filesystem::path user_drive();
void fill_user_drive(const std::filesystem::path& from, const std::filesystem::path& to);

// Returns an error text, empty on success.
std::string setup_drives(const Options& options, pc::Drives& drives);

}  // namespace host
