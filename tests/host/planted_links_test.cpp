// Links planted in a drive by someone else who may write into it: each
// writer of the program meets each link, and no byte outside the drive
// changes, no file's mode changes and nothing new appears there. The writer
// either writes inside the drive or refuses with a message.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "formats/song_image.h"
#include "formats/song_text.h"
#include "host/entry.h"
#include "host/options.h"
#include "host/render/recording_file.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const std::string kSongs = "editor/songdata/";
const std::string kPid = std::to_string(::getpid());

enum class Writer { kAltW, kRescue, kImport, kFromText, kRender, kRecording };

struct Case {
  const char* name;
  Writer writer;
  std::string link;     // the link planted, relative to the drive
  bool dangling;        // it names a file outside not made yet, else the victim
  bool refused;         // the writer must refuse, else write
  std::string written;  // a file (relative to the drive) the writer makes
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// A folder outside the drive with a private file in it.
struct Outside : test::HostFolder {
  Outside() {
    std::ofstream(victim()) << "private bytes\n";
    fs::permissions(victim(), fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::path victim() const { return root / "victim"; }
  fs::path not_made() const { return root / "not-made"; }
  // Every name, mode and byte of the folder (the bytes by their hash).
  std::string snapshot() const {
    std::string all;
    for (const auto& e : fs::directory_iterator(root)) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      std::ifstream in(e.path(), std::ios::binary);
      const std::string bytes(std::istreambuf_iterator<char>(in), {});
      all += e.path().filename().string() + " mode " + std::to_string(st.st_mode) + ", " +
             std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes)) + "\n";
    }
    return all;
  }
};

// Each writer of the program on a drive in a real folder.
class Writers : public test::HostDriveTest {
 protected:
  Writers() {
    prog->NOLLAUS();
    prog->DAR = "C";
    prog->NAME = "SONG";
    prog->song_named = true;
    prog->own_song_file = "SONG";
    prog->N[0][1] = 72;
    make_folder("editor/songdata");
    make_folder("editor/sound");
  }

  // Runs the case's writer; true when it wrote, with what it said.
  bool run_writer(Writer writer, std::string& said) {
    switch (writer) {
      case Writer::kAltW:
        return alt_w(said);
      case Writer::kRescue:
        return prog->write_rescue(said);
      case Writer::kImport:
        return command({"--import=" + sbi_file().string()}, host::import_instruments, said);
      case Writer::kFromText:
        return command({"--from-text=" + text_file().string(), "--out=" + drive_path(kSongs + "OUT.sod").string()},
                       host::write_song_from_text, said);
      case Writer::kRender:
        write_file("song.sod", song_image::encode(*prog, *prog));
        return command(
            {"--render=" + drive_path("song.sod").string(), "--out=" + drive_path("out.wav").string(), "--seconds=1"},
            [](const host::Options& o) { return host::render_song(o); }, said);
      case Writer::kRecording: {
        host::RecordingFile take(drive_path("take.mid").string());
        const bool ok = take.finish({'M', 'T', 'h', 'd'});
        said = take.error();
        return ok;
      }
    }
    return false;
  }

  bool alt_w(std::string& said) {
    step([&](pc::Pc&) {
      for (int r = 12; r <= 14; ++r) said += text(20, r, 19);
    });
    key(' ');
    EXPECT_TRUE(run([&] { prog->DISKW(); }));
    return said.find("Write error") == std::string::npos;
  }

  bool command(std::vector<std::string> args, const std::function<int(const host::Options&)>& job, std::string& said) {
    args.insert(args.begin(), {"sambrelovintrax", "--root=" + root.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    const host::Options options = host::parse_options(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = job(options);
    ::testing::internal::GetCapturedStdout();
    said = ::testing::internal::GetCapturedStderr();
    return code == 0;
  }

  fs::path sbi_file() {
    Bytes b = {'S', 'B', 'I', 0x1A, 'l', 'e', 'a', 'd'};
    b.resize(52, 0);
    write_file("lead.sbi", b);
    return drive_path("lead.sbi");
  }
  fs::path text_file() {
    std::ofstream(drive_path("song.txt")) << song_text::to_text(song_image::encode(*prog, *prog), "OUT");
    return drive_path("song.txt");
  }
};

class PlantedLinks : public Writers, public ::testing::WithParamInterface<Case> {};

TEST_P(PlantedLinks, NothingOutsideTheDriveChanges) {
  const Case& c = GetParam();
  const Outside outside;
  fs::create_symlink(c.dangling ? outside.not_made() : outside.victim(), drive_path(c.link));
  const std::string before = outside.snapshot();

  std::string said;
  const bool wrote = run_writer(c.writer, said);
  EXPECT_EQ(outside.snapshot(), before) << said;
  EXPECT_EQ(wrote, !c.refused) << said;
  if (c.refused) {
    EXPECT_FALSE(said.empty()) << "a refusal says so";
    EXPECT_TRUE(fs::is_symlink(drive_path(c.link))) << "the link is left as it was";
  }
  if (!c.written.empty()) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(drive_path(c.written)))) << c.written;
    EXPECT_GT(read_file(c.written).size(), 0u) << c.written;
  }
  // Nothing of the victim's was copied into the drive either.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (fs::is_symlink(e.symlink_status()) || !e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(bytes.find("private bytes"), std::string::npos) << e.path();
  }
}

const std::vector<Case> kCases = {
    {"song temporary", Writer::kAltW, kSongs + "SONG.tmp", false, false, kSongs + "SONG.sod"},
    {"song backup", Writer::kAltW, kSongs + "SONG.bak", false, false, kSongs + "SONG.sod"},
    {"order file", Writer::kAltW, kSongs + ".order", false, false, kSongs + ".order"},
    {"song out of the drive", Writer::kAltW, kSongs + "SONG.sod", false, true, ""},
    {"dangling song out of the drive", Writer::kAltW, kSongs + "SONG.sod", true, true, ""},
    {"rescue temporary", Writer::kRescue, kSongs + "RESCUE.tmp", false, false, kSongs + "RESCUE.sod"},
    {"rescue file", Writer::kRescue, kSongs + "RESCUE.sod", false, false, kSongs + "RESCUE.sod"},
    {"dangling rescue file", Writer::kRescue, kSongs + "RESCUE.sod", true, false, kSongs + "RESCUE.sod"},
    {"rescue order file", Writer::kRescue, kSongs + ".order", true, false, kSongs + ".order"},
    {"dangling sound", Writer::kImport, "editor/sound/LEAD.bn0", true, true, ""},
    {"sound order file", Writer::kImport, "editor/sound/.order", false, false, "editor/sound/LEAD.sbi"},
    {"text's temporary", Writer::kFromText, kSongs + "OUT.sod.part-" + kPid, false, false, kSongs + "OUT.sod"},
    {"render's temporary", Writer::kRender, "out.wav.part-" + kPid, false, false, "out.wav"},
    {"recording's temporary", Writer::kRecording, "take.mid.part-" + kPid, true, false, "take.mid"},
};

// A file a writer replaces keeps its mode; one it makes gets 0666 less the
// umask, whichever writer makes it.
TEST_F(Writers, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  struct ModeCase {
    Writer writer;
    std::string written;
  };
  const std::vector<ModeCase> cases = {{Writer::kAltW, kSongs + "SONG.sod"},
                                       {Writer::kRescue, kSongs + "RESCUE.sod"},
                                       {Writer::kImport, "editor/sound/LEAD.bn0"},
                                       {Writer::kFromText, kSongs + "OUT.sod"},
                                       {Writer::kRender, "out.wav"},
                                       {Writer::kRecording, "take.mid"}};
  const mode_t old_umask = ::umask(002);
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.written);
    std::string said;
    ASSERT_TRUE(run_writer(c.writer, said)) << said;
    EXPECT_EQ(fs::status(drive_path(c.written)).permissions(), static_cast<fs::perms>(0664));
    if (c.writer == Writer::kImport) continue;  // an import makes new sounds only
    fs::permissions(drive_path(c.written), static_cast<fs::perms>(0600));
    ASSERT_TRUE(run_writer(c.writer, said)) << said;
    EXPECT_EQ(fs::status(drive_path(c.written)).permissions(), static_cast<fs::perms>(0600));
  }
  ::umask(old_umask);
}

INSTANTIATE_TEST_SUITE_P(EachWriter, PlantedLinks, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
