// The drives of a real run: the user's own copy of the bundled drive and
// the mapping of the letters.
#include "host/files/drive_setup.h"

#include <filesystem>
#include <fstream>

#include "tests/host/host_drive_test.h"

namespace test {
namespace {

namespace fs = std::filesystem;

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

std::string get(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DriveSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("sambre-drive-setup-" + std::to_string(::getpid()));
    fs::remove_all(base);
    put(base / "bundle/editor/editor.dat", std::string("D\0\0\0\0\0\0\0\0\0\0\0", 12));
    put(base / "bundle/editor/sound/PIANO.BN0", "bundled piano");
    put(base / "bundle/editor/songdata/DEMO.SOD", "bundled demo");
  }
  void TearDown() override { fs::remove_all(base); }
  fs::path base;
};

TEST_F(DriveSetupTest, UserCopyIsFilledWithoutOverwritingTheUsersFiles) {
  put(base / "user/editor/sound/PIANO.BN0", "my own piano");
  host::fill_user_drive(base / "bundle", base / "user");
  EXPECT_EQ(get(base / "user/editor/sound/PIANO.BN0"), "my own piano");
  EXPECT_EQ(get(base / "user/editor/songdata/DEMO.SOD"), "bundled demo");
  EXPECT_EQ(fs::file_size(base / "user/editor/editor.dat"), 12u);
}

TEST_F(DriveSetupTest, TheConfiguredLetterStandsForTheRootUnlessMappedElsewhere) {
  host::Options options;
  options.root = (base / "bundle").string();
  host::PosixFileStore store;
  pc::Drives drives(store);
  EXPECT_EQ(host::setup_drives(options, drives), "");
  EXPECT_EQ(drives.current(), 'C');
  EXPECT_EQ(*drives.resolve("D:\\editor\\sound\\piano.bn0"), base / "bundle/editor/sound/PIANO.BN0");

  fs::create_directories(base / "other");
  options.drives = {{'D', (base / "other").string()}};
  pc::Drives remapped(store);
  EXPECT_EQ(host::setup_drives(options, remapped), "");
  EXPECT_EQ(*remapped.root('D'), base / "other");
  EXPECT_TRUE(remapped.resolve("C:\\editor\\editor.dat"));

  options.root = (base / "missing").string();
  pc::Drives none(store);
  EXPECT_NE(host::setup_drives(options, none), "");
}

TEST_F(DriveSetupTest, AFoldersOrderFileKeepsItsListingOrderWhereverItIsCopied) {
  // Made in one order, recorded in another: the record wins, and names it
  // does not hold follow in the order they were made.
  for (const char* name : {"B.BN0", "C.BN0", "A.BN0", "LATE.BN0"}) put(base / "bank" / name, name);
  put(base / "bank/.order", "A.BN0\nB.BN0\nGONE.BN0\nC.BN0\n");
  host::PosixFileStore store;
  auto listed = [&store](const fs::path& folder) {
    pc::Drives drives(store);
    drives.map('C', folder.string());
    std::vector<std::string> names;
    for (const pc::DirEntry& entry : drives.find("C:\\*", 0)) names.push_back(entry.name);
    return names;
  };
  EXPECT_EQ(listed(base / "bank"), (std::vector<std::string>{"A.BN0", "B.BN0", "C.BN0", "LATE.BN0"}));
  EXPECT_TRUE(host::fill_user_drive(base / "bank", base / "copy").empty());
  EXPECT_EQ(listed(base / "copy"), (std::vector<std::string>{"A.BN0", "B.BN0", "C.BN0", "LATE.BN0"}));
}

TEST_F(DriveSetupTest, AMissingBundleOrAnUnfillableDriveIsNamedWithItsReason) {
  put(base / "file", "not a folder");
  const std::vector<std::string> problems = host::fill_user_drive(base / "bundle", base / "file/user");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find((base / "file/user").string()), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("Not a directory"), std::string::npos) << problems[0];

  // No bundle where the program looks: each place is named.
  setenv("SAMBRELOVINTRAX_BUNDLED_DRIVE", (base / "nowhere").c_str(), 1);
  setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
  host::Options options;
  host::PosixFileStore store;
  pc::Drives drives(store);
  std::vector<std::string> notices;
  EXPECT_EQ(host::setup_drives(options, drives, &notices), "") << "the program runs without the bundle";
  unsetenv("SAMBRELOVINTRAX_BUNDLED_DRIVE");
  unsetenv("XDG_DATA_HOME");
  ASSERT_GE(notices.size(), 2u);
  EXPECT_NE(notices[0].find("no bundled drive"), std::string::npos) << notices[0];
  EXPECT_NE(notices[1].find((base / "nowhere").string()), std::string::npos) << notices[1];
  EXPECT_TRUE(fs::is_directory(base / "data/sambrelovintrax")) << "the user's drive is made, empty";
}

// The user's drive is under XDG_DATA_HOME only when that is an absolute
// path; unset, empty or relative, it is under HOME.
TEST_F(DriveSetupTest, OnlyAnAbsoluteXdgDataHomeHoldsTheUsersDrive) {
  struct Case {
    const char* xdg;  // nullptr: unset
    fs::path drive;
  };
  const fs::path home_drive = base / "home/.local/share/sambrelovintrax";
  const std::vector<Case> cases = {{nullptr, home_drive},   {"", home_drive},
                                   {"data", home_drive},    {"./data", home_drive},
                                   {"../data", home_drive}, {"/xdg/data", "/xdg/data/sambrelovintrax"}};
  const char* home_before = std::getenv("HOME");
  const std::string saved_home = home_before ? home_before : "";
  setenv("HOME", (base / "home").c_str(), 1);
  for (const Case& c : cases) {
    if (c.xdg) {
      setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(host::user_drive(), c.drive) << (c.xdg ? c.xdg : "unset");
  }
  unsetenv("XDG_DATA_HOME");
  if (home_before) {
    setenv("HOME", saved_home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
}  // namespace test
