// The ways the program runs: the editor in a terminal or a window,
// rendering a song to a file without either, or one of the batch jobs on
// sounds and songs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/options.h"

namespace host {
int run_interactive(const Options& options);
class SongEvents;
// listen, if given, may hook further listeners onto the render's events.
int render_song(const Options& options, const std::function<void(SongEvents&)>& listen = {});
int print_song_text(const Options& options);       // --to-text
int write_song_from_text(const Options& options);  // --from-text
int import_instruments(const Options& options);    // --import

// The song file a --render or --to-text value names: a song of the drive's
// song folder by its name (with or without ".sod", any case), else a path.
std::optional<std::filesystem::path> locate_song(const Options& options, const std::string& wanted, std::string& error);

// Writes a whole file beside its place and renames it there, so a failed
// write leaves no half file; false and an error text on failure.
// Reads a song file whole and checks it: false with the reason when it is
// missing, unreadable or no song (one longer than any song is refused by
// its size, unread). Padding after the song is told on standard error.
bool read_song(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error);
bool write_file_whole(const std::filesystem::path& out, const std::vector<uint8_t>& bytes, std::string& error);

// Where the editor runs: the window when asked for (if there is a display)
// or when there is no terminal but a display; else the terminal.
enum class FrontEndChoice { Terminal, Window, NoTerminal, NoDisplay };
FrontEndChoice choose_front_end(bool want_window, bool have_terminal, bool have_display);
}  // namespace host
