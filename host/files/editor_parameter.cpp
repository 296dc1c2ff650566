/*
 * Sorts the last operand that is no option into a song to start with or a listing folder.
 * read_editor_parameter copies the parameters and picks the operand; take_song_file checks a host
 * file and only then joins its folder onto the song folder.
 */
#include "host/files/editor_parameter.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "formats/song_image.h"
#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/startup_notice.h"
#include "listing/listing.h"

namespace host {

namespace fs = std::filesystem;

bool has_song_extension(const fs::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".sod";
}

namespace {

// A song file of the host: checked whole, its folder joined onto the song
// folder, its name part the song the program starts with.
bool take_song_file(const std::string& given, pc::Pc& pc, EditorParameter& parameter, std::string& error) {
  std::error_code ec;
  // A bare tune.sod has no parent folder, so the path is made absolute for the join below.
  const fs::path file = fs::absolute(given, ec);
  const std::string name = file.stem().string();
  if (ec || !has_song_extension(file) || !song_image::is_song_file_name(name)) {
    error = given + " is no song file NAME.sod with a DOS name of 1 to 8 letters or digits";
    return false;
  }
  // The read serves as a check: the bytes are dropped on return and only the name goes on.
  std::vector<uint8_t> bytes;
  if (!read_song(file, bytes, error)) return false;
  Listing listing(pc);
  listing.LOADER2();
  if (!listing.has_drive()) {
    error = "no configuration file " + host_place(pc.drives, "\\editor\\editor.dat") + " names the drive";
    return false;
  }
  pc.drives.join(listing.song_folder(), file.parent_path().string());
  parameter.start_song = name;
  // The program is not to list the song file as a folder.
  const auto at = std::find(parameter.params.rbegin(), parameter.params.rend(), given);
  // A reverse iterator's base() stands one past its element. For the last of two parameters
  // at.base() is the end, and std::next(at).base() is the second one, which erase needs.
  if (at != parameter.params.rend()) parameter.params.erase(std::next(at).base());
  parameter.notice = startup_notice("Song: " + file.filename().string() + ", song folder " +
                                    host_place(pc.drives, listing.song_folder()));
  return true;
}

}  // namespace

bool read_editor_parameter(const Options& options, pc::Pc& pc, EditorParameter& parameter, std::string& error) {
  parameter = {options.params, "", ""};
  std::string given;
  // The last match wins: of a.sod -x b.sod it is b.sod.
  for (const std::string& operand : options.operands)
    if (!operand.empty() && operand[0] != '-') given = operand;
  if (given.empty()) return true;
  std::error_code ec;
  if (fs::is_regular_file(given, ec)) return take_song_file(given, pc, parameter, error);
  // A folder stays among the copied params, so nothing is left to do.
  if (pc.drives.is_directory(given)) return true;
  if (has_song_extension(given)) {
    error = "no song file " + given;
    return false;
  }
  error =
      given + " is neither a song file NAME.sod nor a folder of the drive (a DOS path such as C:\\EDITOR\\SONGDATA)";
  return false;
}

}  // namespace host
