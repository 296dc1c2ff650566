// The rescue after a crash: the song as the editor last kept it ready is
// written by the crash signal's handler into RESCUE.sod, the older rescues
// kept as versions, nothing followed through a link planted at the
// temporary name, the replaced file's mode kept.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "formats/song_image.h"
#include "host/stop_signals.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;

class CrashRescueTest : public test::HostDriveTest {
 protected:
  CrashRescueTest() {
    make_folder("editor/songdata");
    prog->NOLLAUS();
    prog->DAR = "C";
    songs = drive_path("editor/songdata");
  }
  // Crashes a copy of this process with the signal, the editor having made
  // one pass after the song last changed.
  void crash_with(int signal, const char* told) {
    prog->autosave_if_due();
    EXPECT_EXIT(
        {
          host::install_stop_signals();
          std::raise(signal);
        },
        ::testing::KilledBySignal(signal), told);
  }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path songs;
};

TEST_F(CrashRescueTest, EachCrashSignalWritesTheSongKeptReady) {
  for (int signal : {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV}) {
    fs::remove(songs / "RESCUE.sod");
    prog->N[0][1] = static_cast<uint8_t>(40 + signal);
    crash_with(signal, "the unsaved song was saved as C:.editor.songdata.RESCUE.sod");
    const std::vector<uint8_t> rescued = read_file("editor/songdata/RESCUE.sod");
    ASSERT_GT(rescued.size(), song_image::kRowsOffset) << signal;
    EXPECT_EQ(rescued[song_image::kRowsOffset], 40 + signal) << signal;
  }
}

TEST_F(CrashRescueTest, OlderRescuesBecomeVersionsAndAPlantedLinkIsNotFollowed) {
  std::ofstream(songs / "RESCUE.sod") << "older";
  std::ofstream(songs / "RESCUE.bak") << "oldest";
  fs::permissions(songs / "RESCUE.sod", fs::perms::owner_read | fs::perms::owner_write);
  const fs::path outside = root.parent_path() / (root.filename().string() + "-outside");
  std::ofstream(outside) << "not ours";
  fs::create_symlink(outside, songs / "RESCUE.tmp");
  prog->N[0][1] = 72;
  crash_with(SIGSEGV, "saved as");
  EXPECT_EQ(read_file("editor/songdata/RESCUE.sod")[song_image::kRowsOffset], 72);
  EXPECT_EQ(contents(songs / "RESCUE.bak"), "older");
  EXPECT_EQ(contents(songs / "RESCUE.b01"), "oldest");
  EXPECT_EQ(fs::status(songs / "RESCUE.sod").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(contents(outside), "not ours");
  EXPECT_FALSE(fs::exists(fs::symlink_status(songs / "RESCUE.tmp")));
  fs::remove(outside);
}

TEST_F(CrashRescueTest, ASongWithNoChangesIsNotWritten) {
  prog->N[0][1] = 72;
  prog->mark_song_clean();
  crash_with(SIGSEGV, "");
  EXPECT_FALSE(fs::exists(songs / "RESCUE.sod"));
}

}  // namespace
