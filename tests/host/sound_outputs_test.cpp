// Sound outputs: the recorders read back by other tools, the live outputs'
// notices, and MIDI bytes reaching a JACK MIDI input exactly, on their
// frames.
#include "host/sound_outputs.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "host/audio/audio_sdl.h"
#include "host/midi/jack_midi_out.h"
#include "host/midi/midi_ports.h"
#include "host/render/dro_recorder.h"
#include "host/render/smf_recorder.h"
#include "host/startup_notice.h"
#include "tests/host/host_drive_test.h"
#include "tests/host/jack_capture.h"
#include "tests/host/jack_server.h"

namespace {

namespace fs = std::filesystem;

std::string run_output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  ::pclose(pipe);
  return out;
}

class SoundOutputsTest : public test::HostDriveTest {
 protected:
  // Track 1 on MIDI channel 1 and track 2 on channel 10: note-ons at 100
  // ms, note-offs at 350 ms.
  void play_two_notes() {
    Program& p = *prog;
    p.KAMA[1] = 1;
    p.KAMA[2] = 10;
    host.at(100, [&p](pc::Pc&) {
      p.X = 1, p.NUOT = 60, p.MIDION();
      p.X = 2, p.NUOT = 38, p.MIDION();
    });
    host.at(350, [&p](pc::Pc&) {
      p.X = 1, p.X2 = 60, p.MIDIOFF();
      p.X = 2, p.X2 = 38, p.MIDIOFF();
    });
    run([this] { pc.delay_ms(500); });
  }
};

TEST_F(SoundOutputsTest, MidiRecordingReadsBackWithMido) {
  const std::string path = (root / "take.mid").string();
  {
    host::SmfRecorder recorder(path);
    pc.dsp.add_sink(&recorder);
    play_two_notes();
    pc.dsp.remove_sink(&recorder);
    ASSERT_TRUE(recorder.close()) << recorder.error();
  }
  const std::string script =
      "import mido\n"
      "f = mido.MidiFile('" +
      path +
      "')\n"
      "t = 0.0\n"
      "for m in f:\n"
      "    t += m.time\n"
      "    if not m.is_meta: print('%s %d %d %d %.4f' % (m.type, m.channel, m.note, m.velocity, t))\n";
  std::ofstream(root / "read.py") << script;
  const std::string out = run_output("/usr/bin/python3 " + (root / "read.py").string() + " 2>&1");
  EXPECT_EQ(out,
            "note_on 0 60 64 0.1000\n"
            "note_on 9 38 64 0.1000\n"
            "note_off 0 60 0 0.3500\n"
            "note_off 9 38 0 0.3500\n");
}

TEST_F(SoundOutputsTest, OplRecordingHoldsEveryWriteAtItsTime) {
  const std::string path = (root / "take.dro").string();
  {
    host::DroRecorder recorder(path);
    pc.fm_port.add_sink(&recorder);
    Program& p = *prog;
    host.at(20, [&p](pc::Pc&) { p.DB = 2, p.set_ofs(), p.DELLAAFM(); });
    host.at(1000, [&p](pc::Pc&) { p.NUOTTINUM = 69, p.FMOUT(), p.TESTAAON(); });
    run([this] { pc.delay_ms(1500); });
    pc.fm_port.remove_sink(&recorder);
    ASSERT_TRUE(recorder.close()) << recorder.error();
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 26u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(file[8] | file[9] << 8, 2);
  const uint8_t short_delay = file[23], long_delay = file[24], codes = file[25];
  EXPECT_EQ(file[20], 0);  // OPL2
  // Replay the pairs: (time, register, value).
  std::vector<std::tuple<int, int, int>> writes;
  int time = 0;
  for (size_t i = 26 + codes; i + 1 < file.size(); i += 2) {
    if (file[i] == short_delay)
      time += file[i + 1] + 1;
    else if (file[i] == long_delay)
      time += (file[i + 1] + 1) * 256;
    else
      writes.emplace_back(time, file[26 + file[i]], file[i + 1]);
  }
  ASSERT_EQ(writes.size(), 14u);
  EXPECT_EQ(writes[0], std::make_tuple(20, 0x21, 0));
  EXPECT_EQ(writes[11], std::make_tuple(20, 0xBD, 0));
  EXPECT_EQ(writes[12], std::make_tuple(1000, 0xA1, 175));
  EXPECT_EQ(writes[13], std::make_tuple(1000, 0xB1, 0x31));
  EXPECT_EQ(file[16] | file[17] << 8, 1000);  // length in ms
}

TEST_F(SoundOutputsTest, MissingDevicesAreNamedAndTheProgramGoesOn) {
  host::Options options;
  options.audio = "none";
  options.midi = "jack";
  setenv("JACK_DEFAULT_SERVER", "sound-none-running", 1);
  setenv("JACK_NO_START_SERVER", "1", 1);
  std::vector<std::string> notices;
  std::string error;
  auto sound = host::open_live_sound(options, pc, notices, error);
  ASSERT_TRUE(sound) << error;
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], std::string(28, ' ') + "Audio: off");
  EXPECT_NE(notices[1].find("MIDI: no JACK server running"), std::string::npos);
  for (const std::string& line : notices) EXPECT_LE(line.size(), 79u);
  prog->X = 1, prog->KAMA[1] = 1, prog->NUOT = 60;
  prog->MIDION();
  EXPECT_EQ(midi.bytes.size(), 3u);
  // Without an ALSA sequencer the library's own words follow.
  if (::access("/dev/snd/seq", F_OK) == 0) return;
  options.midi = "alsa";
  notices.clear();
  // They are notices only: none reaches standard error (the terminal).
  ::testing::internal::CaptureStderr();
  sound = host::open_live_sound(options, pc, notices, error);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[1], std::string(28, ' ') + "MIDI: no ALSA MIDI, MIDI tracks are silent");
  EXPECT_EQ(notices[2], std::string(34, ' ') + "error creating ALSA sequencer client object.");
}

TEST_F(SoundOutputsTest, DummyAudioDeviceCarriesFmAndTheSynthesizer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Options options;
  options.midi = "synth";
  std::vector<std::string> notices;
  std::string error;
  auto sound = host::open_live_sound(options, pc, notices, error);
  ASSERT_TRUE(sound) << error;
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_NE(notices[0].find("Audio: SDL dummy, 48000 Hz, 256-frame buffers, FM core nuked, latency "),
            std::string::npos)
      << notices[0];
  EXPECT_NE(notices[1].find("MIDI: built-in synthesizer, TimGM6mb.sf2"), std::string::npos) << notices[1];
}

// The audio line keeps its latency figure whole: a line too long for the
// start-up screen gives the FM core a line of its own.
TEST(AudioNotices, TheLatencyIsNeverCutOff) {
  struct Case {
    std::string device;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"SDL dummy, 48000 Hz, 256-frame buffers",
       {"Audio: SDL dummy, 48000 Hz, 256-frame buffers, FM core nuked, latency 19 ms"}},
      {"SDL pulseaudio, 48000 Hz, 1024-frame buffers",
       {"Audio: SDL pulseaudio, 48000 Hz, 1024-frame buffers, latency 19 ms", "FM core nuked"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = host::audio_notices(c.device, "nuked", 19.1);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.device;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_LE(lines[i].size(), host::kStartupNoticeWidth);
      EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
      EXPECT_EQ(lines[i].find("..."), std::string::npos) << lines[i];
    }
  }
}

// Larger buffers are asked for as given, and the latency they bring is told:
// two buffers and the resampler's look-ahead.
TEST_F(SoundOutputsTest, AudioBufferSizeIsAskedForAndItsLatencyTold) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Options options;
  options.midi = "none";
  options.audio_buffer_frames = 2048;
  std::vector<std::string> notices;
  std::string error;
  auto sound = host::open_live_sound(options, pc, notices, error);
  ASSERT_TRUE(sound) << error;
  const std::string& audio = notices.at(0);
  EXPECT_NE(audio.find("48000 Hz, 2048-frame buffers"), std::string::npos) << audio;
  const size_t at = audio.find("latency ");
  ASSERT_NE(at, std::string::npos) << audio;
  const int latency_ms = std::stoi(audio.substr(at + 8));
  EXPECT_GE(latency_ms, 2 * 2048 * 1000 / 48000) << audio;
  EXPECT_LE(latency_ms, 2 * 2048 * 1000 / 48000 + 25) << audio;
}

// Idle, the audio device is held and the engine computes nothing; a note
// lets it go, and the stream moves on by the time held, as a device that
// had run all along. (The engine is read only while the device is held.)
TEST_F(SoundOutputsTest, IdleAudioDeviceIsHeldUntilTheNextEvent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::SoundEngine engine({.rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = true, .soundfont = {}});
  std::string description, error;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  // SDL's dummy device sleeps whole milliseconds a buffer: 5 ms for the
  // 5.33 ms of 256 frames, so it runs 7% fast and the stream gains on the
  // clock while it plays. 240 frames are 5 ms exactly.
  constexpr int kWholeMsFrames = 240;
  auto audio = host::SdlAudio::open(engine, 0, kWholeMsFrames, description, error);
  ASSERT_TRUE(audio) << error;
  ASSERT_TRUE(test::eventually([&] { return audio->held(); }));
  EXPECT_TRUE(engine.idle());
  const double held_from_ms = elapsed_ms(), stream_from_ms = engine.stream_time_ms();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // a pause, held throughout
  const double note_ms = elapsed_ms();
  for (uint8_t b : {0x90, 60, 100}) engine.midi_byte(note_ms, b);
  for (uint8_t b : {0x80, 60, 0}) engine.midi_byte(note_ms + 100, b);
  ASSERT_TRUE(test::eventually([&] { return !audio->held(); }));
  ASSERT_TRUE(test::eventually([&] { return audio->held(); })) << "the note rings out and the device is held again";
  // The time held is counted: the stream moves on with the wall clock. A
  // loaded machine may wake the dummy device late while it runs (the
  // stream then lags, a few hundred ms at worst), but a hold left uncounted
  // would leave it 1.5 s behind.
  const double stream_ms = engine.stream_time_ms() - stream_from_ms, wall_ms = elapsed_ms() - held_from_ms;
  EXPECT_GT(stream_ms, wall_ms - 1000.0) << "the time held is counted";
  EXPECT_LT(stream_ms, wall_ms + 100.0) << "the stream does not run ahead of the clock";
}

// A recording is opened before anything starts: a path that cannot be
// written stops the start; a write that fails at the end is reported.
TEST_F(SoundOutputsTest, RecordingsThatCannotBeWrittenAreReported) {
  const std::string unwritable = (root / "no" / "such" / "take").string();
  for (const bool midi_file : {true, false}) {
    host::Options options;
    options.audio = "none";
    options.midi = "none";
    (midi_file ? options.midi_record : options.opl_record) = unwritable;
    std::vector<std::string> notices;
    std::string error;
    EXPECT_FALSE(host::open_live_sound(options, pc, notices, error));
    EXPECT_EQ(error, "cannot write " + unwritable + ": No such file or directory");

    (midi_file ? options.midi_record : options.opl_record) = "/dev/full";
    auto sound = host::open_live_sound(options, pc, notices, error);
    ASSERT_TRUE(sound) << error;
    std::vector<std::string> errors;
    EXPECT_FALSE(sound->finish(errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "cannot write /dev/full: No space left on device");
  }
}

// An earlier take stays whole until a new one is finished: a start that
// fails on the other recording, or a recording never finished, leaves it
// as it was and no temporary beside it; a finished one replaces it, through
// a link to it too, and keeps its permissions.
TEST_F(SoundOutputsTest, AnEarlierRecordingStaysUntilTheNewOneIsWhole) {
  const fs::path take = root / "take.mid", link_to_take = root / "link.mid";
  const auto write_take = [&] { std::ofstream(take, std::ios::binary) << "an earlier take"; };
  const auto take_text = [&] {
    std::ifstream in(take, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto only_take_and_link = [&] {
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().filename().string().find(".part") != std::string::npos) return false;
    return true;
  };
  host::Options options;
  options.audio = "none";
  options.midi = "none";
  options.midi_record = take.string();
  options.opl_record = (root / "no" / "such" / "take.dro").string();
  write_take();
  std::vector<std::string> notices, errors;
  std::string error;
  EXPECT_FALSE(host::open_live_sound(options, pc, notices, error));
  EXPECT_EQ(take_text(), "an earlier take");
  EXPECT_TRUE(only_take_and_link());

  { host::SmfRecorder unfinished(take.string()); }
  EXPECT_EQ(take_text(), "an earlier take");
  EXPECT_TRUE(only_take_and_link());

  fs::create_symlink(take, link_to_take);
  options.midi_record = link_to_take.string();
  options.opl_record.clear();
  auto sound = host::open_live_sound(options, pc, notices, error);
  ASSERT_TRUE(sound) << error;
  EXPECT_EQ(take_text(), "an earlier take") << "the take is replaced only when the new one is whole";
  EXPECT_TRUE(sound->finish(errors));
  EXPECT_EQ(take_text().substr(0, 4), "MThd");
  EXPECT_TRUE(fs::is_symlink(link_to_take));
  EXPECT_TRUE(only_take_and_link());

  // A private take stays private; a link to a take not made yet makes it.
  fs::permissions(take, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(host::SmfRecorder(take.string()).close());
  EXPECT_EQ(fs::status(take).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(root / "takes");
  const fs::path ahead = root / "ahead.mid";
  fs::create_symlink(root / "takes" / "new.mid", ahead);
  ASSERT_TRUE(host::SmfRecorder(ahead.string()).close());
  EXPECT_TRUE(fs::is_symlink(ahead));
  EXPECT_TRUE(fs::is_regular_file(root / "takes" / "new.mid"));
}

// A JACK server of our own on its dummy backend, at a period of GetParam()
// frames; the bytes of the MIDI line reach a JACK MIDI input port
// unchanged, each on the frame of its time.
class JackMidiTest : public SoundOutputsTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    if (!test::DummyJackServer::installed()) GTEST_SKIP() << "jackd is not installed";
    server_ = std::make_unique<test::DummyJackServer>("sound-test", GetParam());
    ASSERT_TRUE(server_->ready()) << "jackd did not start";
  }
  void TearDown() override { server_.reset(); }
  std::unique_ptr<test::DummyJackServer> server_;
};

TEST_P(JackMidiTest, MidiBytesReachAJackInputOnTheFramesOfTheirTimes) {
  std::string description, error;
  auto sink = host::JackMidiOut::open("sambre-out", "midi_out", "", pc.now_ms(), description, error);
  ASSERT_TRUE(sink) << error;
  EXPECT_EQ(description, "JACK port sambre-out:midi_out");
  test::JackCapture in("sambre-in");
  ASSERT_TRUE(in.connect_from("sambre-out:midi_out"));
  EXPECT_EQ(in.rate_hz(), 48000);
  pc.dsp.add_sink(sink.get());

  play_two_notes();  // note-ons at 100 ms, note-offs at 350 ms
  // The last messages are due 350 ms after the start, plus a period.
  test::eventually([&in] { return in.count() >= 4; });
  const auto got = in.messages();
  ASSERT_EQ(got.size(), 4u);
  const std::vector<std::vector<uint8_t>> expected = {{0x90, 60, 0x40}, {0x99, 38, 0x40}, {0x80, 60, 0}, {0x89, 38, 0}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].bytes, expected[i]) << i;
  // Sent together, together. 250 ms apart on the server's clock, whatever
  // the period: each message leaves one period after the frame that the
  // clock of its period gives its time, so reading that clock back at the
  // frame a period earlier gives the time again, to the frame's rounding.
  // (The frames alone are not 12000 apart: a dummy server's clock follows
  // its late wake-ups, and more so on a loaded machine.)
  EXPECT_EQ(got[1].frame, got[0].frame);
  EXPECT_EQ(got[3].frame, got[2].frame);
  const uint32_t period = static_cast<uint32_t>(GetParam());
  const auto sent_us = [period](const test::JackCapture::Message& m) { return m.clock.time_us(m.frame - period); };
  const double rounding_us = (got[0].clock.us_per_frame() + got[2].clock.us_per_frame()) / 2 + 1;
  // One that the clock made late (a period that an overloaded server
  // stretched, then shrank) leaves at the start of its period, later than
  // its time: then only the bound that its lateness cannot break holds.
  const auto at_period_start = [](const test::JackCapture::Message& m) { return m.frame == m.clock.first_frame; };
  const double spacing_us = sent_us(got[2]) - sent_us(got[0]);
  if (!at_period_start(got[0])) {
    EXPECT_GE(spacing_us, 250000.0 - rounding_us);
  }
  if (!at_period_start(got[2])) {
    EXPECT_LE(spacing_us, 250000.0 + rounding_us);
  }
  EXPECT_FALSE(at_period_start(got[0]) && at_period_start(got[2])) << "not placed inside their periods";
  pc.dsp.remove_sink(sink.get());

  // With a target, the output connects to the first input that names it.
  auto connected = host::JackMidiOut::open("sambre-to", "midi_out", "sambre-in", pc.now_ms(), description, error);
  ASSERT_TRUE(connected) << error;
  EXPECT_EQ(description, "JACK to sambre-in:midi_in");
  for (uint8_t b : {0x90, 64, 0x40}) connected->midi_byte(pc.now_ms(), b);
  test::eventually([&in] { return in.count() >= 5; });
  ASSERT_EQ(in.count(), 5u);
  EXPECT_EQ(in.messages()[4].bytes, std::vector<uint8_t>({0x90, 64, 0x40}));
  // The note-off of a program that ends at once still goes out.
  for (uint8_t b : {0x80, 64, 0}) connected->midi_byte(pc.now_ms(), b);
  connected.reset();
  ASSERT_EQ(in.count(), 6u) << "the last message was sent before the port closed";
  EXPECT_EQ(in.messages()[5].bytes, std::vector<uint8_t>({0x80, 64, 0}));
  EXPECT_FALSE(host::JackMidiOut::open("sambre-none", "midi_out", "no-such-port", 0, description, error));
  EXPECT_EQ(error, "no JACK port no-such-port");
}

// The song's MIDI instruments leave the JACK port as whole messages: bank
// select, then program change.
TEST_P(JackMidiTest, TheSongsInstrumentsReachAJackInput) {
  std::string description, error;
  auto sink = host::JackMidiOut::open("sambre-out", "midi_out", "", pc.now_ms(), description, error);
  ASSERT_TRUE(sink) << error;
  test::JackCapture in("sambre-in");
  ASSERT_TRUE(in.connect_from("sambre-out:midi_out"));
  pc.dsp.add_sink(sink.get());
  prog->midi_program[11] = 33;
  prog->midi_program[5] = 1;
  prog->midi_drums[5] = 1;
  host.at(100, [this](pc::Pc&) { prog->send_midi_instruments(); });
  run([this] { pc.delay_ms(200); });
  test::eventually([&in] { return in.count() >= 4; });
  const auto got = in.messages();
  ASSERT_EQ(got.size(), 4u);
  const std::vector<std::vector<uint8_t>> expected = {{0xB4, 0, 0x78}, {0xC4, 0}, {0xBA, 0, 0}, {0xCA, 32}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i].bytes, expected[i]) << i;
  pc.dsp.remove_sink(sink.get());
}

// Two periods, long enough for a loaded machine: a starved dummy server at
// 256 frames has been seen to lose its frame clock and every message with
// it (bench_jack_midi measures 256 and says when that happens).
INSTANTIATE_TEST_SUITE_P(Periods, JackMidiTest, ::testing::Values(512, 1024));

}  // namespace
