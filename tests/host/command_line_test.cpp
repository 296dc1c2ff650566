// The real binary's command line: the forms of options a Linux user types,
// getopt_long's messages, and the exit codes: 0 done, 1 the work failed,
// 2 a mistake in the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with args, without a terminal, in a fresh data folder.
Outcome run_binary(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {SAMBRE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> env = {"XDG_DATA_HOME=" + (dir / "data").string(), "HOME=" + dir.string(),
                                  "SAMBRELOVINTRAX_BUNDLED_DRIVE=" SAMBRE_BUNDLED_DRIVE, "SDL_AUDIODRIVER=dummy"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Outcome outcome;
  if (posix_spawn(&pid, SAMBRE_BINARY, &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  outcome.out = read_text(dir / "out");
  outcome.err = read_text(dir / "err");
  return outcome;
}

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() : dir(fs::temp_directory_path() / ("command_line_" + std::to_string(::getpid()))) {
    fs::create_directories(dir);
  }
  ~CommandLineTest() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CommandLineTest, OptionsAsLinuxUsersTypeThemAndTheirExitCodes) {
  const std::string wav = path("x.wav");
  // An instrument file: its signature, a name of 32 bytes, the eleven voice
  // bytes and five unused ones.
  const std::string sbi = path("LEAD.sbi");
  std::string instrument = std::string("SBI\x1a") + "lead" + std::string(28, '\0') + std::string(16, '\x21');
  std::ofstream(sbi, std::ios::binary) << instrument;
  const std::string text = path("demo1.txt");
  std::ofstream(text) << run_binary(dir, {"--to-text=DEMO1"}).out;
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string told;  // a line of standard error (with a usage error, the first), or of standard output
  };
  const Case cases[] = {
      // Both forms of a value, abbreviations, and "--" ending the options.
      {{"--render", "DEMO1", "--out", wav, "--seconds", "1"}, 0, ""},
      {{"--ren=DEMO1", "--ou=" + wav, "--sec=1", "--opl-c=mame"}, 0, ""},
      {{"--to-text", "DEMO1", "--", "--no-mouse"}, 0, "name DEMO1"},
      {{"--to-text=DEMO1", "--he"}, 0, "Usage: sambrelovintrax [options]"},
      {{"-h"}, 0, "Usage: sambrelovintrax [options]"},
      {{"--version"}, 0, "License GPL-3.0-or-later"},
      // getopt_long's own messages.
      {{"--r=x"}, 2, "sambrelovintrax: option '--r=x' is ambiguous; possibilities: '--root' '--render'"},
      {{"--loudness=11"}, 2, "sambrelovintrax: unrecognized option '--loudness=11'"},
      {{"--quick-start=yes"}, 2, "sambrelovintrax: option '--quick-start' doesn't allow an argument"},
      {{"--render=DEMO1", "--out"}, 2, "sambrelovintrax: option '--out' requires an argument"},
      {{"-x"}, 2, "sambrelovintrax: invalid option -- 'x'"},
      // Every usage error is 2, in every mode.
      {{"--opl-core=foo"}, 2, "sambrelovintrax: --opl-core wants nuked, mame or woody, got foo"},
      {{"--render=DEMO1", "--out=" + wav, "--loops=abc"}, 2, "sambrelovintrax: bad value for --loops: abc"},
      {{"--render", "DEMO1"}, 2, "sambrelovintrax: --render needs --out=FILE.wav, FILE.flac, FILE.vgm or FILE.mid"},
      {{"--from-text=a.txt"}, 2, "sambrelovintrax: --from-text needs --out=NAME.sod"},
      {{"--render=DEMO1", "--out=" + wav, "--no-mouse"}, 2, "sambrelovintrax: --no-mouse is not used by --render"},
      {{"--import=a.sbi", "--seconds=3"}, 2, "sambrelovintrax: --seconds is not used by --import"},
      // A song file's extension in any case, for every option that takes one.
      {{"--from-text=" + text, "--out=" + path("COPY.SOD")}, 0, ""},
      {{"--from-text=" + text, "--out=" + path("Other.Sod")}, 0, ""},
      {{"--to-text=" + path("COPY.SOD")}, 0, "name COPY"},
      {{"--render=" + path("Other.Sod"), "--out=" + wav, "--seconds=1"}, 0, ""},
      {{"--render=demo1.SOD", "--out=" + wav, "--seconds=1"}, 0, ""},
      // A job that fails is 1.
      {{"--render=nosuch", "--out=" + wav},
       1,
       "sambrelovintrax: no song nosuch in the song folder ~/data/sambrelovintrax/editor/songdata/ and no song "
       "file of that path"},
      // Outside the editor's screens a place is the host's, not the DOS path.
      {{"--import=" + sbi}, 0, "Wrote 1 sound (.bn0 and .sbi) into ~/data/sambrelovintrax/editor/sound/\n"},
      {{"--import=" + path("missing.sbi")}, 1, "sambrelovintrax: "},
      {{"--to-text=" + path("missing.sod")}, 1, "sambrelovintrax: "},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const Outcome o = run_binary(dir, c.args);
    EXPECT_EQ(o.code, c.code) << o.err;
    const std::string& told = c.code == 0 ? o.out : o.err;
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
    if (c.code == 2) {
      EXPECT_EQ(o.err.rfind(c.told + "\n", 0), 0u) << "the mistake is told first:\n" << o.err;
      EXPECT_NE(o.err.find("Try sambrelovintrax --help\n"), std::string::npos);
    }
  }
}

}  // namespace
