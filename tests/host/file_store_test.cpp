// The file stores behind the drives: the host's files and files held in
// memory answer the same way where the program can tell.
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "host/files/posix_file_store.h"
#include "pc/drives.h"
#include "pc/memory_file_store.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;

// A store and a folder of it to work in.
struct StoreCase {
  virtual ~StoreCase() = default;
  virtual pc::FileStore& store() = 0;
  virtual std::string folder() = 0;
  virtual void make_folder(const std::string& path) = 0;
};

struct HostCase : StoreCase {
  HostCase() {
    char templ[] = "/tmp/sambre-store-XXXXXX";
    root = ::mkdtemp(templ);
  }
  ~HostCase() override { fs::remove_all(root); }
  pc::FileStore& store() override { return files; }
  std::string folder() override { return root; }
  void make_folder(const std::string& path) override { fs::create_directories(path); }
  std::string root;
  host::PosixFileStore files;
};

struct MemoryCase : StoreCase {
  pc::FileStore& store() override { return files; }
  std::string folder() override { return "/drive"; }
  void make_folder(const std::string& path) override { files.make_folders(path); }
  MemoryCase() { files.make_folders("/drive"); }
  pc::MemoryFileStore files;
};

class FileStores : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      c = std::make_unique<HostCase>();
    } else {
      c = std::make_unique<MemoryCase>();
    }
  }
  pc::FileStore& store() { return c->store(); }
  std::string at(const std::string& name) { return pc::join_path(c->folder(), name); }
  std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : store().list(folder)) out.push_back(e.name);
    return out;
  }
  std::unique_ptr<StoreCase> c;
};

TEST_P(FileStores, ReadsWhatWasWrittenUpToTheLimit) {
  ASSERT_TRUE(store().write(at("a.bin"), {1, 2, 3, 4}).ok());
  std::vector<uint8_t> bytes;
  EXPECT_EQ(store().read(at("a.bin"), bytes, 3), pc::FileStatus::kOk);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(store().read(at("missing"), bytes, 3), pc::FileStatus::kMissing);
  EXPECT_TRUE(bytes.empty());
  c->make_folder(at("sub"));
  EXPECT_EQ(store().read(at("sub"), bytes, 3), pc::FileStatus::kIsDirectory);

  const pc::FileInfo info = store().stat(at("a.bin"));
  EXPECT_TRUE(info.exists && info.regular && !info.directory);
  EXPECT_EQ(info.size, 4u);
  EXPECT_TRUE(store().stat(at("sub")).directory);
  EXPECT_FALSE(store().stat(at("missing")).exists);
}

TEST_P(FileStores, WritesFailIntoMissingFoldersAndOntoFolders) {
  c->make_folder(at("sub"));
  for (const std::string& path : {at("none/a.bin"), at("sub")}) {
    const pc::WriteResult r = store().write(path, {1});
    EXPECT_EQ(r.status, pc::FileStatus::kFailed) << path;
    EXPECT_NE(r.error.find("cannot create " + path + ": "), std::string::npos) << r.error;
  }
}

TEST_P(FileStores, ReplacingKeepsTheOldFileAsBackupInItsPlace) {
  ASSERT_TRUE(store().write(at("FIRST.sod"), {1}).ok());
  ASSERT_TRUE(store().write(at("SONG.sod"), {2}).ok());
  ASSERT_TRUE(store().write(at("LAST.sod"), {3}).ok());
  const pc::Replacement how{at("SONG.tmp"), at("SONG.bak")};
  ASSERT_TRUE(store().replace(at("SONG.sod"), {9, 9}, how).ok());
  std::vector<uint8_t> bytes;
  store().read(at("SONG.sod"), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 9}));
  store().read(at("SONG.bak"), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2}));
  // The backup is the old file under a second name; the new file came in
  // last. (The host's clock may give files made at once one time, so there
  // the order is only checked by the listing tests.)
  if (!GetParam()) {
    EXPECT_EQ(names(c->folder()), (std::vector<std::string>{"FIRST.sod", "SONG.bak", "LAST.sod", "SONG.sod"}));
  }
  EXPECT_FALSE(store().stat(at("SONG.tmp")).exists);

  // A second replacement drops the first backup; no backup path keeps none.
  ASSERT_TRUE(store().replace(at("SONG.sod"), {7}, how).ok());
  store().read(at("SONG.bak"), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 9}));
  ASSERT_TRUE(store().replace(at("NEW.sod"), {5}, {at("NEW.tmp"), {}}).ok());
  EXPECT_FALSE(store().stat(at("NEW.bak")).exists);
}

TEST_P(FileStores, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(store().write(at("SONG.sod"), {2}).ok());
  c->make_folder(at("SONG.bak/inside"));  // a backup that cannot be dropped
  const pc::WriteResult r = store().replace(at("SONG.sod"), {9}, {at("SONG.tmp"), at("SONG.bak")});
  EXPECT_EQ(r.status, pc::FileStatus::kFailed);
  EXPECT_NE(r.error.find("cannot replace " + at("SONG.bak")), std::string::npos) << r.error;
  std::vector<uint8_t> bytes;
  store().read(at("SONG.sod"), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2}));
  EXPECT_FALSE(store().stat(at("SONG.tmp")).exists);
}

TEST_P(FileStores, RemovesAndRenames) {
  ASSERT_TRUE(store().write(at("a"), {1}).ok());
  ASSERT_TRUE(store().write(at("b"), {2}).ok());
  ASSERT_TRUE(store().rename(at("a"), at("b")).ok());
  EXPECT_EQ(names(c->folder()), (std::vector<std::string>{"b"}));
  std::vector<uint8_t> bytes;
  store().read(at("b"), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1}));
  EXPECT_FALSE(store().rename(at("a"), at("c")).ok());
  EXPECT_TRUE(store().remove(at("b")));
  EXPECT_FALSE(store().remove(at("b")));
  EXPECT_TRUE(names(c->folder()).empty());
}

// Through the drives, a file replaced whole keeps its place in the
// listing, though the host's store sees a new file made after the others.
TEST_P(FileStores, DrivesKeepAReplacedFileInItsPlace) {
  pc::Drives drives(store());
  drives.map('C', c->folder());
  ASSERT_TRUE(drives.write("C:\\ONE.sod", {1}).ok());
  ASSERT_TRUE(drives.write("C:\\TWO.sod", {2}).ok());
  ASSERT_TRUE(drives.replace("C:\\ONE.sod", {3}, {"C:\\ONE.tmp", "C:\\ONE.bak"}).ok());
  std::vector<std::string> listed;
  for (const pc::DirEntry& e : drives.find("C:\\*.*", 0x31)) listed.push_back(e.name);
  EXPECT_EQ(listed, (std::vector<std::string>{"ONE.SOD", "TWO.SOD", "ONE.BAK"}));
}

// A file without write permission is read-only, even to the superuser
// (whom the system would let write it).
TEST(PosixFileStore, AFileWithoutWriteBitsIsReadOnly) {
  HostCase c;
  const std::string path = pc::join_path(c.root, "SONG.sod");
  ASSERT_TRUE(c.files.write(path, {1}).ok());
  EXPECT_FALSE(c.files.stat(path).read_only);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(c.files.stat(path).read_only);
  EXPECT_TRUE(c.files.list(c.root).at(0).info.read_only);
}

// A replaced file keeps its permissions: a song the user made private
// does not become readable by everyone when it is written again.
TEST(PosixFileStore, AReplacedFileKeepsItsPermissions) {
  HostCase c;
  const std::string path = pc::join_path(c.root, "SONG.sod");
  ASSERT_TRUE(c.files.write(path, {1}).ok());
  const fs::perms owner_only = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(path, owner_only);
  const pc::Replacement how{pc::join_path(c.root, "SONG.tmp"), pc::join_path(c.root, "SONG.bak")};
  ASSERT_TRUE(c.files.replace(path, {2}, how).ok());
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, owner_only);
}

// A song file that is a symbolic link to the user's own file (in a
// repository elsewhere, say): a replacement writes that file and keeps the
// link; the backup holds the old bytes as a file of its own.
TEST(PosixFileStore, ReplacingThroughALinkWritesTheLinkedFile) {
  struct Case {
    const char* name;
    bool absolute;       // the link names the file by its whole path
    bool through_other;  // the link names a second link, which names the file
  };
  const std::vector<Case> cases = {
      {"absolute link", true, false},
      {"relative link", false, false},
      {"link to a link", true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HostCase c;
    const fs::path root = c.root;
    const fs::path real = root / "elsewhere/mysong.sod";
    const fs::path link = root / "MYSONG.sod";
    const fs::path backup = root / "MYSONG.bak";
    fs::create_directories(real.parent_path());
    ASSERT_TRUE(c.files.write(real.string(), {'O', 'L', 'D'}).ok());
    const fs::path to_file = k.through_other ? root / "other.sod" : link;
    fs::create_symlink(k.absolute ? real : fs::path("elsewhere/mysong.sod"), to_file);
    if (k.through_other) fs::create_symlink("other.sod", link);

    const pc::Replacement how{(root / "MYSONG.tmp").string(), backup.string()};
    ASSERT_TRUE(c.files.replace(link.string(), {'N', 'E', 'W'}, how).ok());
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(fs::is_symlink(link));
    c.files.read(real.string(), bytes, 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'N', 'E', 'W'}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup)));
    c.files.read(backup.string(), bytes, 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'O', 'L', 'D'}));
    EXPECT_FALSE(fs::exists(root / "MYSONG.tmp"));
    EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);

    // A plain write goes through the link too.
    ASSERT_TRUE(c.files.write(link.string(), {'T', 'W', 'O'}).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    c.files.read(real.string(), bytes, 10);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'T', 'W', 'O'}));
  }
}

// A link whose file is gone (not yet checked out, say) makes that file on
// a replacement, in its own folder, with no backup; where that folder is
// missing the replacement fails and nothing is made.
TEST(PosixFileStore, ReplacingThroughADanglingLinkMakesTheLinkedFile) {
  HostCase c;
  const fs::path root = c.root;
  const fs::path link = root / "MYSONG.sod";
  const pc::Replacement how{(root / "MYSONG.tmp").string(), (root / "MYSONG.bak").string()};
  fs::create_directories(root / "elsewhere");
  fs::create_symlink(root / "elsewhere/mysong.sod", link);
  ASSERT_TRUE(c.files.replace(link.string(), {'N', 'E', 'W'}, how).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  std::vector<uint8_t> bytes;
  c.files.read((root / "elsewhere/mysong.sod").string(), bytes, 10);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'N', 'E', 'W'}));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "MYSONG.bak")));

  fs::remove(link);
  fs::create_symlink(root / "gone/mysong.sod", link);
  const pc::WriteResult r = c.files.replace(link.string(), {'N'}, how);
  EXPECT_EQ(r.status, pc::FileStatus::kFailed);
  EXPECT_NE(r.error.find("cannot create " + (root / "gone/mysong.sod.tmp").string()), std::string::npos) << r.error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "MYSONG.bak")));
}

// Songs written through a link keep their older versions as files of
// their own: NAME.bak and NAME.b01.. hold the bytes each write replaced.
class LinkedSongTest : public test::HostDriveTest {
 protected:
  LinkedSongTest() {
    prog->NOLLAUS();
    prog->DAR = "C";
    prog->NAME = "SONG";
    prog->song_named = true;
    prog->own_song_file = "SONG";  // loaded from the link, so no question
  }
  std::vector<uint8_t> write_song(uint8_t note) {
    prog->N[0][1] = note;
    EXPECT_TRUE(run([&] { prog->DISKW(); }));
    return read_file("elsewhere/song.sod");
  }
};

TEST_F(LinkedSongTest, VersionsHoldTheOldBytesNotLinksToTheSong) {
  make_folder("editor/songdata");
  write_file("elsewhere/song.sod", {});
  const fs::path folder = drive_path("editor/songdata");
  fs::create_symlink(drive_path("elsewhere/song.sod"), folder / "SONG.sod");
  std::vector<std::vector<uint8_t>> written;
  for (uint8_t note = 24; note < 28; ++note) written.push_back(write_song(note));
  EXPECT_TRUE(fs::is_symlink(folder / "SONG.sod"));
  EXPECT_EQ(read_file("editor/songdata/SONG.sod"), written[3]);
  const std::vector<std::pair<std::string, size_t>> versions = {{"SONG.bak", 2}, {"SONG.b01", 1}, {"SONG.b02", 0}};
  for (const auto& [name, which] : versions) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / name))) << name;
    EXPECT_EQ(read_file("editor/songdata/" + name), written[which]) << name;
  }
  EXPECT_NE(written[2], written[3]);
}

INSTANTIATE_TEST_SUITE_P(HostAndMemory, FileStores, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Host" : "Memory"; });

}  // namespace
