// FM and MIDI in one song: the MIDI instruments of the song in renders and
// in the MIDI file, a balanced mix in renders and in the live engine, the
// mix option, a render that never clips, and FM notes at concert pitch.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "formats/song_image.h"
#include "formats/song_text.h"
#include "host/audio/limiter.h"
#include "host/audio/mixer.h"
#include "host/entry.h"
#include "host/options.h"
#include "tests/host/host_drive_test.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRateHz = 48000;
constexpr double kPi = 3.14159265358979323846;

std::vector<float> read_left(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<float> left;
  if (!f) return left;
  std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_float(f, frames.data(), info.frames);
  sf_close(f);
  for (size_t i = 0; i < frames.size(); i += static_cast<size_t>(info.channels)) left.push_back(frames[i]);
  return left;
}

size_t onset(const std::vector<float>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::fabs(s[i]) > 1e-4f) return i;
  return s.size();
}

// Loudness: the RMS of the first second from the onset, in dB.
double loudness_db(const std::vector<float>& s) {
  const size_t from = onset(s);
  double sum = 0;
  for (size_t i = from; i < std::min(s.size(), from + kRateHz); ++i) sum += double(s[i]) * s[i];
  return 10.0 * std::log10(sum / kRateHz);
}

// The power of one frequency in a stretch of sound (Goertzel).
double power_at(const std::vector<float>& s, size_t from, size_t length, double hz) {
  const double c = 2 * std::cos(2 * kPi * hz / kRateHz);
  double a = 0, b = 0;
  for (size_t i = from; i < from + length; ++i) {
    const double next = s[i] + c * a - b;
    b = a;
    a = next;
  }
  return a * a + b * b - c * a * b;
}

// The frequency of a pure tone from its rising zero crossings, placed
// between samples.
double tone_hz(const std::vector<float>& s, size_t from, size_t length) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from; i + 1 < from + length; ++i) {
    if (!(s[i] < 0 && s[i + 1] >= 0)) continue;
    const double at = i + s[i] / (s[i] - s[i + 1]);
    if (first < 0) first = at;
    last = at;
    ++crossings;
  }
  return (crossings - 1) * kRateHz / (last - first);
}

// The YM3812 writes of a VGM file, in order.
std::vector<std::pair<uint8_t, uint8_t>> vgm_writes(const std::vector<uint8_t>& b) {
  std::vector<std::pair<uint8_t, uint8_t>> writes;
  size_t at = 0x34 + (b[0x34] | b[0x35] << 8 | b[0x36] << 16);
  while (at < b.size() && b[at] != 0x66) {
    const uint8_t c = b[at];
    if (c == 0x5A) writes.emplace_back(b[at + 1], b[at + 2]);
    at += c == 0x5A || c == 0x61 ? 3 : 1;
  }
  return writes;
}

// Each track chunk's (tick, status, first data byte) of its channel
// messages, in order.
struct SmfEvent {
  uint32_t tick;
  uint8_t status, data1;
};
std::vector<std::vector<SmfEvent>> smf_tracks(const std::vector<uint8_t>& b) {
  std::vector<std::vector<SmfEvent>> tracks;
  auto vlq = [&](size_t& at) {
    uint32_t v = 0;
    while (b[at] & 0x80) v = (v << 7) | (b[at++] & 0x7F);
    return (v << 7) | b[at++];
  };
  for (size_t at = 14; at + 8 <= b.size();) {
    const size_t length = static_cast<size_t>(b[at + 4] << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7]);
    const size_t end = at + 8 + length;
    std::vector<SmfEvent> events;
    uint32_t tick = 0;
    for (size_t p = at + 8; p < end;) {
      tick += vlq(p);
      const uint8_t status = b[p++];
      if (status == 0xFF) {
        ++p;
        p += vlq(p);
        continue;
      }
      const uint8_t data1 = b[p++];
      if ((status & 0xF0) != 0xC0 && (status & 0xF0) != 0xD0) ++p;
      events.push_back({tick, status, data1});
    }
    tracks.push_back(events);
    at = end;
  }
  return tracks;
}

class MidiMixTest : public test::HostDriveTest {
 protected:
  void SetUp() override {
    prog->NOLLAUS();
    prog->PALET[2] = 0;
  }
  // Renders the song on the bundled drive (its sounds are the drive's);
  // the exit code, with what the render told in `told`.
  int render(const std::string& out_name, const std::vector<std::string>& extra = {}) {
    write_file("song.sod", song_image::encode(*prog, *prog));
    std::vector<std::string> args = {"sambrelovintrax", "--render=" + drive_path("song.sod").string(),
                                     "--out=" + drive_path(out_name).string(),
                                     "--root=" + std::string(SAMBRE_BUNDLED_DRIVE)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    const int code = host::render_song(host::parse_options(static_cast<int>(argv.size()), argv.data()));
    told = ::testing::internal::GetCapturedStderr();
    return code;
  }
  // A note held through page 1 on a track routed to an output; row 0
  // loads table 1, the drive's first sound on every FM channel.
  void held_note(int track, uint8_t output, uint8_t note) {
    prog->KAMA[track] = output;
    prog->N[0][track] = note;
    for (int line = 1; line < 16; ++line) prog->N[line][track] = 255;
    prog->N[0][17] = 1;
    prog->N[0][18] = 1;
  }
  std::string told;
};

TEST_F(MidiMixTest, TheSongsInstrumentsSoundInTheRenderAndStandInTheMidiFile) {
  held_note(11, 11, 40);  // E 1, MIDI 82.4 Hz
  held_note(12, 12, 67);  // G 3, 392 Hz: no partial of the bass
  ASSERT_EQ(render("piano.wav"), 0);
  prog->midi_program[11] = 33;  // acoustic bass
  prog->midi_program[12] = 49;  // strings
  ASSERT_EQ(render("band.wav"), 0);
  const std::vector<float> piano = read_left(drive_path("piano.wav")), band = read_left(drive_path("band.wav"));
  ASSERT_EQ(piano.size(), band.size());
  EXPECT_NE(piano, band);
  // Half a second from 50 ms on: the bass's fundamental is its strongest
  // partial, where the piano's second partial is stronger than its first.
  const double f0 = 82.407;
  EXPECT_GT(power_at(band, 2400, 24000, f0), power_at(band, 2400, 24000, 2 * f0));
  EXPECT_LT(power_at(piano, 2400, 24000, f0), power_at(piano, 2400, 24000, 2 * f0));

  // The MIDI file: each MIDI track starts with its channel's bank and
  // program at tick 0.
  ASSERT_EQ(render("band.mid"), 0);
  const auto tracks = smf_tracks(read_file("band.mid"));
  ASSERT_EQ(tracks.size(), 3u) << "the tempo track and tracks 11 and 12";
  for (size_t t = 1; t <= 2; ++t) {
    SCOPED_TRACE(t);
    const uint8_t channel = static_cast<uint8_t>(9 + t);
    ASSERT_GE(tracks[t].size(), 3u);
    EXPECT_EQ(tracks[t][0].tick, 0u);
    EXPECT_EQ(tracks[t][0].status, 0xB0 | channel);
    EXPECT_EQ(tracks[t][1].tick, 0u);
    EXPECT_EQ(tracks[t][1].status, 0xC0 | channel);
    EXPECT_EQ(tracks[t][1].data1, t == 1 ? 32 : 48);
    for (size_t e = 2; e < tracks[t].size(); ++e) EXPECT_EQ(tracks[t][e].status & 0xE0, 0x80) << "then only notes";
  }

  // The song as text and back, and loaded and written by the editor
  // (Alt-L, Alt-W), is the same file.
  const std::vector<uint8_t> file = read_file("song.sod");
  EXPECT_EQ(song_text::from_text(song_text::to_text(file, "SONG")).song_file, file);
}

TEST_F(MidiMixTest, MidiAndFmNotesAreAlikeLoudInARenderAndTheMixMovesThem) {
  held_note(1, 17, 69);  // A 3 on FM channel 1, at concert pitch 440 Hz
  ASSERT_EQ(render("fm.wav", {"--fm-tuning=concert"}), 0);
  ASSERT_EQ(render("fm_low.wav", {"--fm-tuning=concert", "--mix=-6:0"}), 0);
  prog->N[0][1] = 254;
  held_note(10, 1, 69);  // A 3 on MIDI channel 1, the default piano
  ASSERT_EQ(render("midi.wav"), 0);
  ASSERT_EQ(render("midi_low.wav", {"--mix=0:-6"}), 0);
  const double fm = loudness_db(read_left(drive_path("fm.wav")));
  const double midi = loudness_db(read_left(drive_path("midi.wav")));
  EXPECT_GT(fm, -40.0) << "the FM note sounds";
  EXPECT_NEAR(midi, fm, 3.0);
  EXPECT_NEAR(loudness_db(read_left(drive_path("midi_low.wav"))), midi - 6.0, 0.5);
  EXPECT_NEAR(loudness_db(read_left(drive_path("fm_low.wav"))), fm - 6.0, 0.5);
}

// The live engine, fed by the program on a virtual clock as a played song
// feeds it: the same balance.
TEST_F(MidiMixTest, MidiAndFmNotesAreAlikeLoudInTheLiveEngine) {
  ProgramOptions options;
  options.fm_concert_tuning = true;
  make_program(options);
  pc.drives.map('C', SAMBRE_BUNDLED_DRIVE);  // only read here
  prog->LOADER2();
  prog->NOLLAUS();
  auto loudness_of = [&](const std::function<void()>& play) {
    host::SoundEngineConfig config;
    config.rate_hz = kRateHz;
    config.midi_synth = true;
    host::SoundEngine engine(config);
    pc.fm_port.add_sink(&engine);
    pc.dsp.add_sink(&engine);
    const double start_ms = pc.now_ms();
    play();
    std::vector<float> stereo;
    engine.render_until(start_ms + 1500, stereo);
    pc.fm_port.remove_sink(&engine);
    pc.dsp.remove_sink(&engine);
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return loudness_db(left);
  };
  const double fm = loudness_of([&] {
    prog->TABLE = 1;
    prog->load_table_voices();  // the drive's first sound
    prog->DB = 1;
    prog->NUOTTINUM = 69;
    prog->FMOUT();
    prog->TESTAAON();
  });
  const double midi = loudness_of([&] { prog->midi_message(0x90, 69, 0x40); });
  EXPECT_GT(fm, -40.0);
  EXPECT_NEAR(midi, fm, 3.0);
}

TEST_F(MidiMixTest, ConcertTuningPutsFmNotesOnMidiPitchesInRendersAndVgmFiles) {
  // FM channel 1: a pure sine.
  const uint8_t sine[11] = {0x01, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0};
  for (int k = 1; k <= 11; ++k) prog->XB[1][k] = sine[k - 1];
  const uint8_t notes[] = {57, 69, 72, 93};
  for (int line = 0; line < 16; ++line) prog->N[line][1] = line % 4 == 0 ? notes[line / 4] : 255;
  ASSERT_EQ(render("concert.wav", {"--fm-tuning=concert"}), 0);
  const std::vector<float> s = read_left(drive_path("concert.wav"));
  // Rows last about 190 ms at the reset's speed; each note sounds four:
  // from the middle of its second row on, for 350 ms.
  const size_t row = static_cast<size_t>(0.2 * kRateHz), length = static_cast<size_t>(0.35 * kRateHz);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(int(notes[i]));
    const double wanted = 440.0 * std::pow(2.0, (notes[i] - 69) / 12.0);
    const double hz = tone_hz(s, 4 * i * row + row, length);
    EXPECT_LT(std::fabs(1200 * std::log2(hz / wanted)), 1.0) << hz << " Hz";
  }
  // The VGM file keys note 69 on as block 4, frequency number 580.
  prog->N[0][1] = 69;
  ASSERT_EQ(render("concert.vgm", {"--fm-tuning=concert"}), 0);
  const auto writes = vgm_writes(read_file("concert.vgm"));
  const auto key_on =
      std::find_if(writes.begin(), writes.end(), [](auto w) { return w.first == 0xB0 && (w.second & 0x20); });
  ASSERT_NE(key_on, writes.end());
  ASSERT_NE(key_on, writes.begin());
  EXPECT_EQ((key_on - 1)->first, 0xA0);
  EXPECT_EQ((key_on - 1)->second | (key_on->second & 3) << 8, 580);
  EXPECT_EQ(key_on->second, 0x20 | 4 << 2 | 580 >> 8);
}

TEST_F(MidiMixTest, MidiFileOfASongTunedFmPartIsInTheKeyOfTheRender) {
  held_note(1, 17, 72);
  const auto fm_note = [&](const std::vector<std::string>& extra) {
    EXPECT_EQ(render("fm.mid", extra), 0);
    for (const auto& track : smf_tracks(read_file("fm.mid")))
      for (const SmfEvent& e : track)
        if ((e.status & 0xF0) == 0x90) return int(e.data1);
    return -1;
  };
  EXPECT_EQ(fm_note({}), 67) << "C 4 sounds about five semitones low: G";
  EXPECT_NE(told.find("FM notes are 5 semitones lower than the song writes them"), std::string::npos) << told;
  EXPECT_EQ(fm_note({"--mid-fm-notes=written"}), 72);
  EXPECT_EQ(fm_note({"--fm-tuning=concert"}), 72) << "at concert pitch the note is its pitch's";
}

// The synthesizer's level scales its voices alone: a song without MIDI
// notes renders to the same bytes whatever the MIDI level, within the
// synthesizer's own range of gain (up to +8.5 dB).
TEST_F(MidiMixTest, AnFmOnlyRenderDoesNotDependOnTheMidiLevel) {
  held_note(1, 17, 72);
  ASSERT_EQ(render("fm.wav"), 0);
  ASSERT_EQ(render("fm_midi_low.wav", {"--mix=0:-20"}), 0);
  ASSERT_EQ(render("fm_midi_high.wav", {"--mix=0:6"}), 0);
  EXPECT_EQ(told.find("lowered"), std::string::npos) << told;
  const std::vector<uint8_t> fm = read_file("fm.wav");
  EXPECT_EQ(read_file("fm_midi_low.wav"), fm);
  EXPECT_EQ(read_file("fm_midi_high.wav"), fm);
}

TEST_F(MidiMixTest, ARenderThatWouldClipIsLoweredAndSaysSo) {
  held_note(10, 1, 69);
  held_note(11, 2, 57);
  ASSERT_EQ(render("quiet.wav"), 0);
  EXPECT_EQ(told.find("lowered"), std::string::npos) << told;
  ASSERT_EQ(render("loud.wav", {"--mix=0:20"}), 0);
  EXPECT_NE(told.find("the level was lowered by up to"), std::string::npos) << told;
  const std::vector<float> loud = read_left(drive_path("loud.wav"));
  const float peak =
      *std::max_element(loud.begin(), loud.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_LE(std::fabs(peak), 1.0f);
  EXPECT_GT(std::fabs(peak), 0.9f) << "lowered only as far as needed";
}

TEST(PeakLimiter, PassesSoundWithinFullScaleExactlyAndHoldsPeaksThere) {
  host::PeakLimiter limiter(kRateHz);
  std::vector<float> in;
  for (int i = 0; i < kRateHz; ++i) {
    const float tone = static_cast<float>(0.9 * std::sin(2 * kPi * 440 * i / kRateHz));
    in.push_back(tone);
    in.push_back(-tone);
  }
  std::vector<float> out;
  limiter.process(std::vector<float>(in.begin(), in.begin() + 1000), out);
  limiter.process(std::vector<float>(in.begin() + 1000, in.end()), out);
  limiter.finish(out);
  EXPECT_EQ(out, in) << "on the same frames, unchanged";
  EXPECT_EQ(limiter.lowest_gain(), 1.0);

  host::PeakLimiter loud(kRateHz);
  for (size_t i = 24000; i < 24100; ++i) in[i] *= 2.5f;  // a burst beyond full scale
  out.clear();
  loud.process(in, out);
  loud.finish(out);
  ASSERT_EQ(out.size(), in.size());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_LE(std::fabs(out[i]), 1.0f) << i;
  EXPECT_NEAR(loud.lowest_gain(), 1.0 / 2.25, 0.01);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 20000), std::vector<float>(in.begin(), in.begin() + 20000))
      << "before the burst, untouched";
}

}  // namespace
