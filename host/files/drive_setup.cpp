#include "host/files/drive_setup.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "host/files/posix_file_store.h"
#include "host/startup_notice.h"
#include "pc/folder_order.h"

namespace host {

namespace fs = std::filesystem;

std::vector<fs::path> bundled_drive_candidates() {
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("SAMBRELOVINTRAX_BUNDLED_DRIVE"); env && *env) candidates.emplace_back(env);
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(program.parent_path() / "drive");
    candidates.push_back((program.parent_path().parent_path() / "share" / "sambrelovintrax").lexically_normal());
  }
  return candidates;
}

fs::path bundled_drive() {
  std::error_code ec;
  for (const fs::path& candidate : bundled_drive_candidates())
    if (fs::is_regular_file(candidate / "editor" / "editor.dat", ec)) return candidate;
  return {};
}

// XDG_DATA_HOME counts only as an absolute path: a relative one is to be
// ignored, as the XDG base directory rules say (it would move with the
// folder the program is started in).
fs::path user_drive() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "sambrelovintrax";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "sambrelovintrax";
}

std::vector<std::string> fill_user_drive(const fs::path& from, const fs::path& to) {
  std::vector<std::string> problems;
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return {"cannot make " + to.string() + ": " + ec.message()};
  // The order file goes too: the copy then lists as its source does.
  const fs::path order = from / pc::FolderOrder::kFileName;
  if (fs::exists(order, ec) && !fs::exists(to / pc::FolderOrder::kFileName, ec) &&
      !fs::copy_file(order, to / pc::FolderOrder::kFileName, ec))
    problems.push_back("cannot copy " + (to / pc::FolderOrder::kFileName).string() + ": " + ec.message());
  // Copy in the source's own listing order, so that sound numbers (a sound's
  // place in its folder's listing) come out as the bundle made them.
  PosixFileStore store;
  pc::Drives source(store);
  source.map('S', from.string());
  for (const pc::DirEntry& entry : source.find("S:\\*", 0x31)) {
    auto item = source.resolve("S:\\" + entry.name);
    if (!item) continue;
    const fs::path target = to / fs::path(*item).filename();
    if (entry.attr & pc::attr::kDirectory) {
      const std::vector<std::string> deeper = fill_user_drive(*item, target);
      problems.insert(problems.end(), deeper.begin(), deeper.end());
    } else if (!fs::exists(target, ec)) {
      // The copy keeps its time of change, which orders files made at once.
      if (!fs::copy_file(*item, target, ec)) {
        problems.push_back("cannot copy " + target.string() + ": " + ec.message());
        continue;
      }
      std::error_code time_ec;  // a copy whose time cannot be kept is still a good copy
      fs::last_write_time(target, fs::last_write_time(*item, time_ec), time_ec);
    }
  }
  return problems;
}

namespace {

// The drive letter editor.dat names: the low byte of its first word.
char configured_letter(const fs::path& root) {
  PosixFileStore store;
  pc::Drives probe(store);
  probe.map('C', root.string());
  probe.set_current('C');
  std::vector<uint8_t> word;
  const bool ok = probe.read("\\editor\\editor.dat", word, 2) == pc::FileStatus::kOk && word.size() == 2;
  return ok ? static_cast<char>(word[0]) : 0;
}

}  // namespace

namespace {

// Lines for the start-up screen: indented as its device notices, cut to fit.
void tell(std::vector<std::string>* notices, const std::string& text) {
  if (notices) notices->push_back(startup_notice(text));
}

// Fills the user's drive from the bundled one, or says why it could not.
void fill_from_bundle(const fs::path& root, std::vector<std::string>* notices) {
  const fs::path bundle = bundled_drive();
  if (bundle.empty()) {
    tell(notices, "Drive: no bundled drive (sounds, demo songs) found in");
    for (const fs::path& candidate : bundled_drive_candidates()) tell(notices, "  " + candidate.string());
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) tell(notices, "Drive: cannot make " + root.string() + ": " + ec.message());
    return;
  }
  const std::vector<std::string> problems = fill_user_drive(bundle, root);
  if (problems.empty()) return;
  tell(notices, "Drive: " + root.string() + " not filled from " + bundle.string() + ":");
  tell(notices, "  " + problems.front());
}

}  // namespace

std::string setup_drives(const Options& options, pc::Drives& drives, std::vector<std::string>* notices) {
  fs::path root;
  if (options.root) {
    root = *options.root;
  } else {
    root = user_drive();
    fill_from_bundle(root, notices);
  }
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return "The drive folder " + root.string() + " does not exist.";
  // The current drive C holds editor.dat; the letter it names stands for
  // the same folder unless --drive maps that letter elsewhere.
  drives.map('C', root.string());
  drives.set_current('C');
  const char letter = pc::Drives::upper(configured_letter(root));
  if (letter >= 'A' && letter <= 'Z') drives.map(letter, root.string());
  for (const auto& [l, dir] : options.drives) {
    if (!fs::is_directory(dir, ec))
      return "The folder " + dir + " for drive " + std::string(1, l) + ": does not exist.";
    drives.map(l, dir);
  }
  return {};
}

std::string host_place(const pc::Drives& drives, const std::string& dos_path) {
  const std::optional<std::string> resolved = drives.resolve(dos_path);
  if (!resolved) return dos_path;
  std::string place = *resolved;
  if (!dos_path.empty() && (dos_path.back() == '\\' || dos_path.back() == '/') && place.back() != '/') place += '/';
  const char* home = std::getenv("HOME");
  const std::string home_folder = home != nullptr && *home != '\0' ? std::string(home) + "/" : "";
  if (!home_folder.empty() && home_folder != "//" && place.rfind(home_folder, 0) == 0)
    place = "~/" + place.substr(home_folder.size());
  return place;
}

}  // namespace host
