// At start-up, on a drive in a real folder: a rescue newer than every
// written song is told of and kept apart even when both fall into one
// 2-second DOS time, and a whole rescue temporary that a kill left before
// it took its name counts as the rescue.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kSongs = "editor/songdata/";

struct Case {
  const char* name;
  const char* rescue_file;  // the rescue the earlier run left
  int rescue_ms;            // its time, from the written song's (within one DOS step)
  bool whole;               // all of the song, or cut short
  const char* kept_as;      // nullptr: not told, left where it was
};

class StartRescue : public test::HostDriveTest {
 protected:
  // The start-up screens up to the base screen; the screen as text.
  std::string start() {
    make_program();
    prog->VALT = 1;
    EXPECT_TRUE(run([&] { prog->EDITOR(); }));
    std::string screen;
    for (int r = 1; r <= 25; ++r) screen += row(r) + "\n";
    return screen;
  }
  void stamp(const std::string& relative, std::chrono::milliseconds after) {
    // An even second, so every time of the case falls into one DOS step.
    static const auto base = fs::file_time_type(std::chrono::seconds(1800000000));
    fs::last_write_time(drive_path(relative), base + after);
  }
};

TEST_F(StartRescue, ARescueNewerToTheNanosecondIsKeptApart) {
  const std::vector<Case> cases = {
      {"half a second after the write", "RESCUE.sod", 500, true, "RESCUE1"},
      {"a millisecond after the write", "RESCUE.sod", 1, true, "RESCUE1"},
      {"half a second before the write", "RESCUE.sod", -500, true, nullptr},
      {"a temporary left by a kill", "RESCUE.tmp", 700, true, "RESCUE1"},
      {"a unique temporary left by a kill", "RESCUE.tmp-Xy12Ab", 700, true, "RESCUE1"},
      {"a temporary cut short", "RESCUE.tmp-Xy12Ab", 700, false, nullptr},
      {"a temporary older than the write", "RESCUE.tmp", -700, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remove_files("editor/songdata");
    make_folder("editor/songdata");
    prog->NOLLAUS();
    const Bytes written = song_image::encode(*prog, *prog);
    prog->N[3][4] = 61;
    Bytes rescued = song_image::encode(*prog, *prog);
    if (!c.whole) rescued.resize(rescued.size() / 2);
    write_file(kSongs + "MINE.sod", written);
    write_file(kSongs + c.rescue_file, rescued);
    stamp(kSongs + "MINE.sod", std::chrono::milliseconds(200));
    stamp(kSongs + c.rescue_file, std::chrono::milliseconds(200 + c.rescue_ms));

    const std::string screen = start();
    if (!c.kept_as) {
      EXPECT_EQ(screen.find("Unsaved changes were rescued"), std::string::npos) << screen;
      EXPECT_EQ(read_file(kSongs + c.rescue_file), rescued);
      continue;
    }
    const std::string kept = c.kept_as;
    EXPECT_NE(screen.find("Unsaved changes were rescued to " + kept + ".sod:"), std::string::npos) << screen;
    EXPECT_EQ(read_file(kSongs + kept + ".sod"), rescued);
    EXPECT_FALSE(fs::exists(drive_path(kSongs + c.rescue_file)));
  }
}

}  // namespace
