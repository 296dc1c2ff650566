// --to-text and --from-text: a song file printed as text, and a text
// written back as a song file.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "formats/song_image.h"
#include "formats/song_text.h"
#include "host/entry.h"
#include "host/files/editor_parameter.h"
#include "host/files/new_file.h"
#include "host/files/whole_file.h"

namespace host {

namespace {

namespace fs = std::filesystem;

int fail(const std::string& message) {
  std::fprintf(stderr, "sambrelovintrax: %s\n", message.c_str());
  return 1;
}

// The text of a --from-text file, bounded by the longest a song gives;
// false with the reason.
bool read_text(const std::string& path, std::string& text, std::string& error) {
  std::vector<uint8_t> bytes;
  switch (read_whole_file(path, song_text::kLongestTextBytes, bytes)) {
    case WholeFile::kRead:
      text.assign(bytes.begin(), bytes.end());
      return true;
    case WholeFile::kTooLarge:
      error = too_large(path, "the text of any song", song_text::kLongestTextBytes);
      return false;
    default:
      error = "cannot read " + path;
      return false;
  }
}

}  // namespace

bool write_file_whole(const fs::path& out, const std::vector<uint8_t>& bytes, std::string& error) {
  NewFile made(out.string(), out.string() + ".part-" + std::to_string(::getpid()));
  if (made.write(bytes, true) && made.place()) return true;
  error = "cannot write " + out.string() + ": " + std::strerror(made.error_number());
  return false;
}

int print_song_text(const Options& options) {
  std::string error;
  const std::optional<fs::path> found = locate_song(options, options.to_text, error);
  if (!found) return fail(error);
  const fs::path path = *found;
  std::vector<uint8_t> bytes;
  if (!read_song(path, bytes, error)) return fail(error);
  std::string name = path.stem().string();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::fputs(song_text::to_text(bytes, name).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int write_song_from_text(const Options& options) {
  const fs::path out = options.out;
  if (!has_song_extension(out) || !song_image::is_song_file_name(out.stem().string())) {
    return fail("--out wants a song file NAME.sod with a DOS name of 1 to 8 letters or digits, got " + out.string());
  }
  if (song_image::is_rescue_name(out.stem().string()))
    return fail("--out: " + out.filename().string() + " is a name kept for rescues; give the song another");
  std::string text, error;
  if (!read_text(options.from_text, text, error)) return fail(error);
  const song_text::Parsed parsed = song_text::from_text(text);
  if (!parsed.error.empty()) return fail(options.from_text + ", " + parsed.error);
  if (!write_file_whole(out, parsed.song_file, error)) return fail(error);
  std::fprintf(stderr, "Wrote %s: %zu bytes, %d pages\n", out.string().c_str(), parsed.song_file.size(),
               parsed.song_file[song_image::kPageCountOffset]);
  return 0;
}

}  // namespace host
