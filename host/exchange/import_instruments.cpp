// --import: the instruments of other programs' instrument files and banks
// become new sounds of the drive's sound folder, each as a .bn0 and a .sbi
// of its own name, after the sounds already there, so that the sound
// numbers the songs use stay as they are. All files are read before
// anything is written, and a failed write, a signal to stop or a crash
// takes back what it wrote.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "formats/instrument_bank.h"
#include "formats/sound_names.h"
#include "host/entry.h"
#include "host/files/drive_setup.h"
#include "host/files/posix_file_store.h"
#include "host/files/whole_file.h"
#include "host/stop_signals.h"
#include "listing/listing.h"
#include "pc/pc.h"

namespace host {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxSounds = 255;  // the most names one listing takes

int fail(const std::string& message) {
  std::fprintf(stderr, "sambrelovintrax: %s\n", message.c_str());
  return 1;
}

struct Source {
  std::string path;
  exchange::Bank bank;
};

// A PC whose clock never moves: the import only needs its drives.
class StillHost : public pc::Host {
 public:
  double now_ms() override { return 0; }
  void wait_until(pc::Pc&, double) override {}
  void idle(pc::Pc&) override { throw pc::HostStop{}; }
};

bool read_sources(const std::vector<std::string>& paths, std::vector<Source>& sources, std::string& error) {
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      error = "no instrument file " + path;
      return false;
    }
    std::vector<uint8_t> bytes;
    const WholeFile read = read_whole_file(path, exchange::kLongestBankBytes, bytes);
    if (read == WholeFile::kTooLarge) {
      error = "cannot import " + too_large(path, "any instrument bank", exchange::kLongestBankBytes);
      return false;
    }
    if (read != WholeFile::kRead) {
      error = "cannot read " + path;
      return false;
    }
    Source s{path, exchange::read_instrument_file(fs::path(path).filename().string(), bytes)};
    if (s.bank.error.empty() && s.bank.instruments.empty()) s.bank.error = "it holds no instruments";
    if (!s.bank.error.empty()) {
      error = "cannot import " + path + ": " + s.bank.error;
      return false;
    }
    sources.push_back(std::move(s));
  }
  return true;
}

// The name parts of the folder's files with one extension, in upper case.
std::vector<std::string> listed(const pc::Drives& drives, const std::string& folder, const char* extension) {
  std::vector<std::string> names;
  for (const pc::DirEntry& e : drives.find(folder + "*" + extension, pc::attr::kReadOnly | pc::attr::kArchive)) {
    names.push_back(e.name.substr(0, e.name.find('.')));
  }
  return names;
}

// The newest change time among the folder's files, so new files are made
// to come after them even where the host keeps no creation times.
fs::file_time_type newest_in(const fs::path& folder) {
  fs::file_time_type newest = fs::file_time_type::clock::now();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) newest = std::max(newest, e.last_write_time(ec));
  return newest;
}

std::string describe(const exchange::Instrument& ins) {
  std::string text = ins.name.empty() ? "(no name)" : ins.name;
  if (ins.percussion)
    text += ins.fixed_note >= 0 ? ", percussion on note " + std::to_string(ins.fixed_note) : ", percussion";
  for (size_t i = 0; i < ins.dropped.size(); ++i) text += (i == 0 ? "; dropped: " : ", ") + ins.dropped[i];
  return text;
}

// The host paths of the sound files written so far, where a crash handler
// can read them: room for all is made before the first write, so the list
// never moves while it grows, and an entry is counted once it is whole.
std::vector<std::string> g_imported;
std::atomic<size_t> g_imported_count{0};

void remove_imported() {
  const size_t count = g_imported_count.load();
  for (size_t i = 0; i < count; ++i) ::unlink(g_imported[i].c_str());
}

// Writes the sound files through the drives, each a little newer than the
// last, so that the listing keeps bank order even for files made within
// one tick of the host's clock. On failure removes what it wrote.
class SoundWriter {
 public:
  SoundWriter(const pc::Drives& drives, std::string folder, size_t sounds)
      : drives_(drives), folder_(std::move(folder)) {
    g_imported_count = 0;
    g_imported.clear();
    g_imported.reserve(2 * sounds);
  }
  ~SoundWriter() {
    g_imported_count = 0;
    if (committed_) return;
    for (const std::string& p : written_) drives_.remove(p);
  }

  bool write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
    for (const char* extension : {".bn0", ".sbi"}) {
      const std::string dos_path = folder_ + name + extension;
      if (drives_.stat(dos_path).exists) {
        error = host_place(drives_, dos_path) + " is there already";
        return false;
      }
      const pc::WriteResult result = drives_.write(dos_path, bytes);
      if (!result.ok()) {
        error = "cannot write " + host_place(drives_, dos_path) + (result.error.empty() ? "" : ": " + result.error);
        return false;
      }
      written_.push_back(dos_path);
      if (const auto store_path = drives_.resolve(dos_path); store_path && g_imported.size() < g_imported.capacity()) {
        g_imported.push_back(*store_path);
        g_imported_count = g_imported.size();
      }
      stamp(dos_path);
    }
    return true;
  }
  void commit() { committed_ = true; }

 private:
  void stamp(const std::string& dos_path) {
    const auto store_path = drives_.resolve(dos_path);
    if (!store_path) return;
    const fs::path host_path = *store_path;
    if (written_.size() == 1) stamp_ = newest_in(host_path.parent_path());
    stamp_ += std::chrono::microseconds(1);
    std::error_code ec;
    fs::last_write_time(host_path, stamp_, ec);
  }

  const pc::Drives& drives_;
  std::string folder_;
  std::vector<std::string> written_;
  fs::file_time_type stamp_{};
  bool committed_ = false;
};

}  // namespace

// A signal that asked the import to stop: told, and its exit code.
int stopped(int signal) {
  fail("the import was stopped by signal " + std::to_string(signal) + "; no sound was added");
  return 128 + signal;
}

int import_instruments(const Options& options) {
  const JobSignals signals(remove_imported);
  std::vector<Source> sources;
  std::string error;
  if (!read_sources(options.imports, sources, error)) return fail(error);

  StillHost host;
  PosixFileStore files;
  pc::Pc pc(host, files);
  error = setup_drives(options, pc.drives);
  if (!error.empty()) return fail(error);
  ProgramOptions program_options;
  program_options.params = options.params;
  Listing listing(pc, program_options);
  listing.LOADER2();
  if (!listing.has_drive())
    return fail("no configuration file " + host_place(pc.drives, "\\editor\\editor.dat") + " names the drive");
  const std::string folder = listing.sound_folder();
  if (!pc.drives.is_directory(folder)) return fail("there is no sound folder " + host_place(pc.drives, folder));

  const std::vector<std::string> sounds = listed(pc.drives, folder, ".bn0");
  std::set<std::string> taken(sounds.begin(), sounds.end());
  for (const std::string& n : listed(pc.drives, folder, ".sbi")) taken.insert(n);
  size_t count = 0;
  for (const Source& s : sources) count += s.bank.instruments.size();
  if (sounds.size() + count > kMaxSounds) {
    return fail("the sound folder holds " + std::to_string(sounds.size()) +
                (sounds.size() == 1 ? " sound; " : " sounds; ") + std::to_string(count) + " more would pass the " +
                std::to_string(kMaxSounds) + " that a listing takes");
  }

  SoundWriter writer(pc.drives, folder, count);
  std::vector<std::string> report;
  size_t number = sounds.size();
  for (const Source& s : sources) {
    report.push_back("From " + s.path + ":");
    for (const exchange::Instrument& ins : s.bank.instruments) {
      const std::string name = exchange::sound_file_name(ins.name, taken);
      taken.insert(name);
      if (!writer.write(name, exchange::sbi_file(ins.name.empty() ? name : ins.name, ins.voice), error))
        return fail(error);
      if (const int signal = JobSignals::stop_signal(); signal != 0) return stopped(signal);
      char line[32];
      std::snprintf(line, sizeof line, "  %3zu %-8s  ", number++, name.c_str());
      report.push_back(line + describe(ins));
    }
  }
  if (const int signal = JobSignals::stop_signal(); signal != 0) return stopped(signal);
  writer.commit();
  for (const std::string& line : report) std::printf("%s\n", line.c_str());
  std::printf("Wrote %zu sound%s (.bn0 and .sbi) into %s\n", count, count == 1 ? "" : "s",
              host_place(pc.drives, folder).c_str());
  return 0;
}

}  // namespace host
