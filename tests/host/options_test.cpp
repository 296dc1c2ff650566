// Command-line options: values, the folder parameter, refused input.
#include "host/options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/audio/midi_synth.h"

namespace {

host::Options parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sambrelovintrax");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, ValuesAndTheFolderParameter) {
  const host::Options o = parse({"--root=/tmp/x", "--drive=D:/music", "C:\\MUSIC", "--quick-start", "--autosave=3",
                                 "--opl-core=woody", "--midi=alsa:20:0"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(*o.root, "/tmp/x");
  ASSERT_EQ(o.drives.size(), 1u);
  EXPECT_EQ(o.drives[0].first, 'D');
  EXPECT_EQ(o.drives[0].second, "/music");
  EXPECT_TRUE(o.quick_start);
  EXPECT_EQ(o.autosave_seconds, 3);
  EXPECT_EQ(o.opl_core, "woody");
  EXPECT_EQ(o.midi, "alsa:20:0");
  // Every parameter reaches the program; the listing takes the last one
  // that does not begin with "-".
  EXPECT_EQ(o.params.size(), 7u);
  EXPECT_EQ(o.params[2], "C:\\MUSIC");
}

// The program reads the listing folder from its parameters: an option's
// value given as the next argument reaches it as part of the option, never
// as a folder; after "--" every argument is one as it stands.
TEST(Options, TheProgramGetsValuesWithTheirOptions) {
  const host::Options o = parse({"--root", "/tmp/x", "C:\\MUSIC", "--quick", "--", "--odd"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(*o.root, "/tmp/x");
  EXPECT_TRUE(o.quick_start);
  EXPECT_EQ(o.params, (std::vector<std::string>{"--root=/tmp/x", "C:\\MUSIC", "--quick-start", "--odd"}));
  EXPECT_EQ(o.operands, (std::vector<std::string>{"C:\\MUSIC", "--odd"}));
}

TEST(Options, RefusedInput) {
  const std::vector<std::vector<std::string>> bad = {
      {"--loudness=11"},     {"--loops=two"},   {"--seconds=-5"},      {"--drive=music"},
      {"--audio=pulse"},     {"--opl-core=ym"}, {"--render=SONG.sod"}, {"--render=", "--out=x.wav"},
      {"--keyboard=azerty"},
  };
  for (const auto& args : bad) EXPECT_FALSE(parse(args).errors.empty()) << args[0];
  // An empty song name is told as such, not as an option of another mode.
  EXPECT_EQ(parse({"--keyboard=fr"}).keyboard, "fr");
  EXPECT_EQ(parse({"--render="}).errors, std::vector<std::string>{"--render wants a song file: --render=SONG.sod"});
}

// A further drive needs a letter, and may not be C, the drive folder that
// --root names.
TEST(Options, ADriveIsALetterOtherThanC) {
  for (const char* bad : {"--drive=C:/x", "--drive=c:/x", "--drive=1:/x", "--drive=::/x"})
    EXPECT_FALSE(parse({bad}).errors.empty()) << bad;
  EXPECT_EQ(parse({"--drive=C:/x"}).errors,
            std::vector<std::string>{"--drive cannot map C:, the drive folder itself; --root=DIR chooses that folder"});
  const host::Options o = parse({"--drive=d:/x"});
  EXPECT_TRUE(o.errors.empty());
  ASSERT_EQ(o.drives.size(), 1u);
  EXPECT_EQ(o.drives[0].first, 'd');
}

// The mix, the FM tuning and the MIDI file's FM notes: their values, and
// what is refused.
TEST(Options, MixTuningAndMidiFileNotes) {
  const host::Options o =
      parse({"--render=DEMO1", "--out=x.mid", "--mix=-3.5:6", "--fm-tuning=concert", "--mid-fm-notes=written"});
  EXPECT_TRUE(o.errors.empty());
  EXPECT_DOUBLE_EQ(o.mix_fm_db, -3.5);
  EXPECT_DOUBLE_EQ(o.mix_midi_db, 6);
  EXPECT_EQ(o.fm_tuning, "concert");
  EXPECT_EQ(o.mid_fm_notes, "written");
  const host::Options defaults = parse({});
  EXPECT_EQ(defaults.mix_fm_db, 0);
  EXPECT_EQ(defaults.mix_midi_db, 0);
  EXPECT_EQ(defaults.fm_tuning, "song");
  EXPECT_EQ(defaults.mid_fm_notes, "sounding");
  for (const char* bad : {"--mix=0", "--mix=0:-61", "--mix=x:0", "--mix=0:21", "--fm-tuning=just", "--mid-fm-notes=x"})
    EXPECT_FALSE(parse({"--render=DEMO1", "--out=x.mid", bad}).errors.empty()) << bad;
  EXPECT_EQ(parse({"--mid-fm-notes=written"}).errors,
            std::vector<std::string>{"--mid-fm-notes is used only with --render"});
}

// The audio buffer is a power of two that a device can keep up with.
TEST(Options, AudioBufferFrames) {
  EXPECT_EQ(parse({}).audio_buffer_frames, 256);
  for (const char* frames : {"64", "1024", "8192"}) {
    const host::Options o = parse({std::string("--audio-buffer=") + frames});
    EXPECT_TRUE(o.errors.empty()) << frames;
    EXPECT_EQ(o.audio_buffer_frames, std::stoi(frames));
  }
  for (const char* frames : {"0", "32", "100", "16384", "lots"})
    EXPECT_FALSE(parse({std::string("--audio-buffer=") + frames}).errors.empty()) << frames;
  EXPECT_EQ(parse({"--audio-buffer=1000"}).errors,
            std::vector<std::string>{"--audio-buffer wants a power of two from 64 to 8192 frames, got 1000"});
}

// What is wrong with a MIDI output or a soundfont is said at once, naming it.
TEST(Options, MidiOutputsAndSoundfontsAreChecked) {
  const std::string not_a_font = ::testing::TempDir() + "/not_a_font.sf2";
  std::ofstream(not_a_font) << "just text";
  const struct {
    std::string arg;
    std::string error;  // empty: accepted
  } cases[] = {
      {"--midi=synth", ""},
      {"--midi=jack", ""},
      {"--midi=jack:system:midi_playback_1", ""},
      {"--midi=alsa:20:0", ""},
      {"--midi=foo", "--midi wants synth, alsa, alsa:CLIENT:PORT, jack, jack:PORT or none, got foo"},
      {"--midi=alsa:", "--midi wants synth, alsa, alsa:CLIENT:PORT, jack, jack:PORT or none, got alsa:"},
      {"--soundfont=" + host::default_soundfont(), ""},
      {"--soundfont=/missing.sf2", "--soundfont: no soundfont /missing.sf2"},
      {"--soundfont=" + not_a_font, "--soundfont: cannot read " + not_a_font + " as a soundfont"},
  };
  for (const auto& c : cases) {
    const host::Options o = parse({c.arg});
    if (c.error.empty()) {
      EXPECT_TRUE(o.errors.empty()) << c.arg << ": " << o.errors.front();
    } else {
      ASSERT_EQ(o.errors.size(), 1u) << c.arg;
      EXPECT_EQ(o.errors[0], c.error);
    }
  }
}

// --help names the default of every option that has one.
TEST(Options, HelpShowsEveryDefault) {
  const std::string help = host::usage();
  for (const char* option : {"--root",    "--drive",     "--quick-start", "--no-mouse",     "--window",
                             "--font",    "--autosave",  "--audio=",      "--audio-buffer", "--midi=",
                             "--midi-in", "--soundfont", "--opl-core",    "--midi-record",  "--opl-record",
                             "--loops",   "--seconds",   "--mix",         "--fm-tuning",    "--mid-fm-notes"}) {
    const size_t at = help.find(option);
    ASSERT_NE(at, std::string::npos) << option;
    const size_t next = help.find("\n  --", at);
    EXPECT_NE(help.substr(at, next - at).find("default"), std::string::npos) << option;
  }
  EXPECT_NE(help.find("(default 600)"), std::string::npos);
  EXPECT_NE(help.find(host::default_soundfont()), std::string::npos);
}

// Each option is checked against the mode it is given to: one that the
// editor or a render would ignore is refused, naming it.
TEST(Options, AnOptionTheModeDoesNotUseIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* refused;  // nullptr: accepted
  };
  const std::string render = "--render=DEMO1", out = "--out=x.wav";
  const Case cases[] = {
      {{"--out=x.wav"}, "--out is used only with --render or --from-text"},
      {{"--import=a.op2", "--loops=2"}, "--loops is not used by --import"},
      {{"--import=a.op2", "--seconds=5"}, "--seconds is not used by --import"},
      {{"--to-text=DEMO1", out}, "--out is not used by --to-text"},
      {{"--from-text=a.txt", "--out=A.sod", "--root=/tmp"}, "--root is not used by --from-text"},
      {{"--import=a.op2", "--import=b.wopl", "--root=/tmp", "--drive=D:/x"}, nullptr},
      {{"--loops=2"}, "--loops is used only with --render"},
      {{"--seconds=5"}, "--seconds is used only with --render"},
      {{render, out, "--no-mouse"}, "--no-mouse is not used by --render"},
      {{render, out, "--audio=none"}, "--audio is not used by --render"},
      {{render, out, "--midi=none"}, "--midi is not used by --render"},
      {{render, out, "--quick-start"}, "--quick-start is not used by --render"},
      {{render, out, "--autosave=5"}, "--autosave is not used by --render"},
      {{render, out, "--midi-record=a.mid", "--opl-record=a.dro", "--opl-core=mame", "--loops=2", "--seconds=9",
        "--root=/tmp", "--soundfont=" + host::default_soundfont(), "C:\\MUSIC"},
       nullptr},
      {{"--midi-record=a.mid", "--opl-record=a.dro", "--no-mouse", "--audio=none", "--midi=none", "--quick-start",
        "--autosave=5", "--root=/tmp", "--drive=D:/x"},
       nullptr},
      {{"--out=x.wav", "--help"}, nullptr},
  };
  for (const Case& c : cases) {
    const host::Options o = parse(c.args);
    SCOPED_TRACE(c.args.back());
    if (c.refused == nullptr) {
      EXPECT_TRUE(o.errors.empty()) << o.errors.front();
      EXPECT_FALSE(o.mode_refused);
      continue;
    }
    ASSERT_EQ(o.errors.size(), 1u);
    EXPECT_EQ(o.errors[0], c.refused);
    EXPECT_TRUE(o.mode_refused);
  }
}

}  // namespace
