// Command-line options: values, the folder parameter, refused input.
#include <gtest/gtest.h>

#include "host/options.h"

namespace {

host::Options parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sambrelovintrax");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, ValuesAndTheFolderParameter) {
  const host::Options o = parse({"--root=/tmp/x", "--drive=D:/music", "C:\\MUSIC", "--quick-start", "--loops=3",
                                 "--opl-core=woody", "--midi=alsa:20:0"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(*o.root, "/tmp/x");
  ASSERT_EQ(o.drives.size(), 1u);
  EXPECT_EQ(o.drives[0].first, 'D');
  EXPECT_EQ(o.drives[0].second, "/music");
  EXPECT_TRUE(o.quick_start);
  EXPECT_EQ(o.loops, 3);
  EXPECT_EQ(o.opl_core, "woody");
  EXPECT_EQ(o.midi, "alsa:20:0");
  // Every parameter reaches the program; the listing takes the last one
  // that does not begin with "-".
  EXPECT_EQ(o.params.size(), 7u);
  EXPECT_EQ(o.params[2], "C:\\MUSIC");
}

TEST(Options, RefusedInput) {
  const std::vector<std::vector<std::string>> bad = {
      {"--loudness=11"}, {"--loops=two"}, {"--seconds=-5"}, {"--drive=music"},
      {"--audio=pulse"}, {"--opl-core=ym"}, {"--render=SONG.sod"},
  };
  for (const auto& args : bad) EXPECT_FALSE(parse(args).errors.empty()) << args[0];
}

}  // namespace
