// The PC's files on the host's file system.
#pragma once
#include <string>

#include "host/files/crash_rescue.h"
#include "pc/file_store.h"

namespace host {

// The file a path names once symbolic links are followed, a relative link
// read from the link's own folder; for a dangling link, the file it points
// at. Empty, with errno set, for a loop of links.
std::string linked_file(const std::string& path);

class PosixFileStore : public pc::FileStore {
 public:
  pc::FileStatus read(const std::string& path, std::vector<uint8_t>& bytes, size_t max_bytes,
                      const pc::LinkRule& links = {}) const override;
  std::vector<pc::StoreEntry> list(const std::string& folder) const override;
  pc::WriteResult write(const std::string& path, const std::vector<uint8_t>& bytes,
                        const pc::LinkRule& links = {}) override;
  pc::WriteResult replace(const std::string& path, const std::vector<uint8_t>& bytes,
                          const pc::Replacement& how) override;
  bool remove(const std::string& path) override;
  pc::WriteResult rename(const std::string& from, const std::string& to) override;
  pc::WriteResult make_folder(const std::string& path) override;
  pc::FileInfo stat(const std::string& path) const override;
  // Kept for the crash handler (crash_rescue.h).
  void keep_for_crash(const pc::CrashCopy& copy) override { keep_crash_copy(copy); }
};

}  // namespace host
