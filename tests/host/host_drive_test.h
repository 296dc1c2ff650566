// The harness with its drive in a real folder of the host, for tests of the
// host's code and of the real binary on a drive.
#pragma once
#include <filesystem>
#include <string>

#include "host/files/posix_file_store.h"
#include "tests/harness.h"

namespace test {

// A fresh temporary folder, removed with everything in it at the end.
struct HostFolder {
  HostFolder();
  ~HostFolder();
  std::filesystem::path root;
  host::PosixFileStore store;
};

class HostDriveTest : protected HostFolder, public ProgramTest {
 protected:
  HostDriveTest() : ProgramTest(store, root.string()) {}
  // The host path of a file on the drive.
  std::filesystem::path drive_path(const std::string& relative) const { return root / relative; }
};

}  // namespace test
