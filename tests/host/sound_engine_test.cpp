// The sound engine through the real emulator cores: pitch against the
// chip's formula, every core, writes landing on their sample, and the
// bundled bank's instruments all sounding and all different.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "host/audio/mixer.h"
#include "host/render/render_pipeline.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Instrument {
  std::string name;
  uint8_t bytes[11];
};

std::vector<Instrument> read_bank() {
  std::ifstream in(std::string(SAMBRE_SOURCE_DIR) + "/tools/sound_bank.txt");
  std::vector<Instrument> bank;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Instrument inst;
    words >> inst.name;
    for (uint8_t& b : inst.bytes) {
      std::string hex;
      words >> hex;
      b = static_cast<uint8_t>(std::stoi(hex, nullptr, 16));
    }
    bank.push_back(inst);
  }
  return bank;
}

const Instrument& bank_instrument(const std::string& name) {
  static const std::vector<Instrument> bank = read_bank();
  for (const Instrument& i : bank)
    if (i.name == name) return i;
  throw std::runtime_error("no instrument " + name);
}

// Voice of channel 0, then a key-on at time_ms.
void play(host::SoundEngine& e, const uint8_t (&voice)[11], int fnum, int block, double time_ms = 0) {
  const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  for (int k = 0; k < 11; ++k) e.fm_write(time_ms, regs[k], voice[k]);
  e.fm_write(time_ms, 0xA0, static_cast<uint8_t>(fnum & 0xFF));
  e.fm_write(time_ms, 0xB0, static_cast<uint8_t>(0x20 | (block << 2) | (fnum >> 8)));
}

std::vector<float> left(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i];
  return mono;
}

std::complex<double> windowed_dft(const std::vector<float>& x, size_t start, size_t length, double cycles_per_sample) {
  std::complex<double> sum = 0;
  for (size_t n = 0; n < length; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2 * kPi * n / (length - 1));
    sum += w * x[start + n] * std::polar(1.0, -2 * kPi * cycles_per_sample * (start + n));
  }
  return sum;
}

// Frequency of the partial near guess_hz in a steady tone, from the phase it gains between
// two windows (a short lag first to pull the guess in, then a long one).
double measure_hz(const std::vector<float>& x, int rate, double guess_hz, size_t from) {
  const size_t length = 8192;
  double f = guess_hz;
  for (size_t lag : {size_t(1200), size_t(6000), size_t(24000)}) {
    const auto a = windowed_dft(x, from, length, f / rate);
    const auto b = windowed_dft(x, from + lag, length, f / rate);
    f += std::arg(b / a) * rate / (2 * kPi * lag);
  }
  return f;
}

double cents(double f, double reference) { return 1200 * std::log2(f / reference); }

double rms(const std::vector<float>& x, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
  return std::sqrt(s / double(to - from));
}

double chip_hz(int fnum, int block) { return fnum * 49716.0 / std::pow(2.0, 20 - block); }

// Steady voices (no vibrato, no moving envelope after the attack), as an
// FM partial's phase drifts while its modulation changes.
struct PitchCase {
  const char* instrument;
  int fnum;
  int block;
};

class CorePitchTest : public ::testing::TestWithParam<host::OplCore> {};

TEST_P(CorePitchTest, NotesSoundAtTheChipsPitch) {
  const PitchCase cases[] = {
      {"ORGAN1", 431, 4},                                               // A of octave 3
      {"ORGAN1", 256, 2},                                               // C of octave 1
      {"ORGAN2", 362, 5}, {"CLARINET", 484, 3}, {"CLARINET", 1023, 7},  // the top note
  };
  // The MAME core itself runs 0.21 cent flat on low blocks, at its own rate
  // as well; the others are exact.
  const double tolerance_cents = GetParam() == host::OplCore::mame ? 0.25 : 0.1;
  for (const PitchCase& c : cases) {
    for (int rate : {48000, 44100, host::OplChip::kRateHz}) {
      host::SoundEngine engine({.rate_hz = rate, .core = GetParam(), .midi_synth = false, .soundfont = {}});
      play(engine, bank_instrument(c.instrument).bytes, c.fnum, c.block);
      std::vector<float> out;
      engine.render_until(1000, out);
      const auto x = left(out);
      const double expected = chip_hz(c.fnum, c.block);
      const double measured = measure_hz(x, rate, expected, size_t(rate / 20));
      EXPECT_NEAR(cents(measured, expected), 0.0, tolerance_cents)
          << c.instrument << " fnum " << c.fnum << " block " << c.block << " at " << rate << " Hz: " << measured;
      EXPECT_GT(rms(x, 0, x.size() / 2), 0.005) << c.instrument;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCore, CorePitchTest,
                         ::testing::Values(host::OplCore::nuked, host::OplCore::mame, host::OplCore::woody),
                         [](const auto& info) { return std::string(host::opl_core_name(info.param)); });

TEST(SoundEngineTest, WritesTakeEffectAtTheirSample) {
  host::SoundEngine engine({.rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = false, .soundfont = {}});
  const uint8_t sine[11] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0x00};
  play(engine, sine, 512, 4, 250.0);
  engine.fm_write(700.0, 0xB0, 0x10);  // key off
  std::vector<float> out;
  engine.render_until(900, out);
  const auto x = left(out);
  // Silence up to the key-on; sound within a millisecond after it.
  EXPECT_LT(rms(x, 0, 12000 - 48), 1e-4);
  EXPECT_GT(rms(x, 12000, 12000 + 96), 0.01);
  // Rendering in small uneven blocks gives the very same stream.
  host::SoundEngine again({.rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = false, .soundfont = {}});
  play(again, sine, 512, 4, 250.0);
  again.fm_write(700.0, 0xB0, 0x10);
  std::vector<float> pieces;
  for (int i = 1; again.stream_time_ms() < 900; ++i) {
    std::vector<float> block((i % 7 + 1) * 37 * 2);
    const int frames = std::min<int>(int(block.size() / 2), int(43200 - again.frames_rendered()));
    again.render(block.data(), frames);
    pieces.insert(pieces.end(), block.begin(), block.begin() + frames * 2);
  }
  EXPECT_EQ(pieces, out);
  EXPECT_LT(rms(x, 40000, 43200), rms(x, 20000, 23200) / 100);  // released
}

TEST(SoundEngineTest, WaveSelectIsHeardOnlyAfterRegisterOneEnablesIt) {
  for (auto core : {host::OplCore::nuked, host::OplCore::mame, host::OplCore::woody}) {
    auto render = [core](bool enable, uint8_t wave) {
      host::SoundEngine engine({.rate_hz = 48000, .core = core, .midi_synth = false, .soundfont = {}});
      if (enable) engine.fm_write(0, 0x01, 0x20);
      const uint8_t voice[11] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, wave, 0x00};
      play(engine, voice, 431, 4);
      std::vector<float> out;
      engine.render_until(300, out);
      return out;
    };
    EXPECT_EQ(render(false, 0), render(false, 3)) << host::opl_core_name(core);
    EXPECT_NE(render(true, 0), render(true, 3)) << host::opl_core_name(core);
  }
}

TEST(SoundEngineTest, MidiSynthesizerIsMixedIn) {
  host::SoundEngine engine({.rate_hz = 44100, .core = host::OplCore::nuked, .midi_synth = true, .soundfont = {}});
  ASSERT_TRUE(engine.has_synth()) << engine.synth_error();
  for (uint8_t b : {0x90, 60, 100}) engine.midi_byte(100.0, b);
  for (uint8_t b : {0x80, 60, 0}) engine.midi_byte(1000.0, b);
  std::vector<float> out;
  engine.render_until(1100, out);  // the pitch windows reach 870 ms
  const auto x = left(out);
  ASSERT_GT(x.size(), 6000u + 24000u + 8192u);
  EXPECT_LT(rms(x, 0, 4300), 1e-5);
  EXPECT_GT(rms(x, 4500, 20000), 0.005);
  const double hz = measure_hz(x, 44100, 261.63, 6000);
  EXPECT_NEAR(cents(hz, 261.626), 0.0, 10.0);  // a sampled piano, tuned
  // Rung out, the synthesizer rests; the next note wakes it on its frame.
  EXPECT_FALSE(engine.resting());
  engine.render_until(8000, out);
  EXPECT_TRUE(engine.resting());
  for (uint8_t b : {0x90, 67, 100}) engine.midi_byte(8500.0, b);
  out.clear();
  engine.render_until(9000, out);
  const auto y = left(out);
  EXPECT_EQ(rms(y, 0, 500 * 44100 / 1000 - 64), 0.0);
  EXPECT_GT(rms(y, 500 * 44100 / 1000 + 256, y.size()), 0.005);
}

TEST(SoundEngineTest, MissingSoundfontLeavesFmAlone) {
  host::SoundEngine engine(
      {.rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = true, .soundfont = "/nonexistent.sf2"});
  EXPECT_FALSE(engine.has_synth());
  EXPECT_NE(engine.synth_error().find("/nonexistent.sf2"), std::string::npos);
  engine.midi_byte(0, 0x90);
  play(engine, bank_instrument("ORGAN1").bytes, 431, 4);
  std::vector<float> out;
  engine.render_until(200, out);
  EXPECT_GT(rms(left(out), 0, 9600), 0.005);
}

// Every instrument sounds, and no two sound alike: their levels over time
// and their spectra differ.
TEST(SoundBankTest, EveryInstrumentSoundsAndDiffersFromTheOthers) {
  const auto bank = read_bank();
  ASSERT_GE(bank.size(), 32u);
  constexpr int kRate = 24000;
  constexpr int kBands = 24;
  std::vector<std::vector<double>> profiles;
  for (const Instrument& inst : bank) {
    host::SoundEngine engine({.rate_hz = kRate, .core = host::OplCore::nuked, .midi_synth = false, .soundfont = {}});
    play(engine, inst.bytes, 431, 4);  // A at 327 Hz
    engine.fm_write(800, 0xB0, 0x11);
    std::vector<float> out;
    engine.render_until(1200, out);
    const auto x = left(out);
    EXPECT_GT(rms(x, 0, 4800), 0.002) << inst.name << " is silent";
    std::vector<double> profile;
    for (int t = 0; t < 6; ++t) profile.push_back(std::log10(rms(x, t * 4800, (t + 1) * 4800) + 1e-6));
    // Spectrum in bands of harmonics 1..24 of the note, at 0.1 s.
    for (int h = 1; h <= kBands; ++h) {
      const double level = std::abs(windowed_dft(x, 2400, 4096, h * 327.0 / kRate));
      profile.push_back(std::log10(level + 1e-3));
    }
    profiles.push_back(profile);
  }
  for (size_t a = 0; a < bank.size(); ++a) {
    for (size_t b = a + 1; b < bank.size(); ++b) {
      double distance = 0;
      for (size_t k = 0; k < profiles[a].size(); ++k) distance += std::abs(profiles[a][k] - profiles[b][k]);
      EXPECT_GT(distance / profiles[a].size(), 0.05) << bank[a].name << " and " << bank[b].name << " sound alike";
    }
  }
}

}  // namespace

// A row loads voices and keys a note at one instant: the key-on must not
// wait behind the voice writes, whatever the core.
TEST(SoundEngineTest, KeyOnAfterAVoiceLoadLandsOnItsSample) {
  const uint8_t sine[11] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0x00};
  auto onset = [&](host::OplCore core) {
    host::SoundEngine engine({.rate_hz = 48000, .core = core, .midi_synth = false, .soundfont = {}});
    for (int channel = 1; channel < 9; ++channel) engine.fm_write(250.0, 0x20 + channel, 0x21);  // other loads first
    play(engine, sine, 512, 4, 250.0);
    std::vector<float> out;
    engine.render_until(300, out);
    const auto x = left(out);
    size_t i = 0;
    while (i < x.size() && std::fabs(x[i]) < 1e-3f) ++i;
    return i;
  };
  const size_t exact = onset(host::OplCore::mame);
  EXPECT_NEAR(double(onset(host::OplCore::nuked)), double(exact), 2.0);
  EXPECT_NEAR(double(exact), 12000.0, 48.0);
}

// A busy song's events, rendered row by row: on one thread by the engine,
// and through the render pipeline's threads; sample for sample the same.
// Halfway, every note is let go and the song waits six seconds: the
// streams rest and wake again, the FM stream's resampler started afresh.
TEST(RenderPipelineTest, ParallelRenderEqualsTheEngineSampleForSample) {
  const host::SoundEngineConfig config{
      .rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = true, .soundfont = {}};
  host::SoundEngine engine(config);
  ASSERT_TRUE(engine.has_synth()) << engine.synth_error();
  host::RenderPipeline pipeline(config);
  std::vector<float> parallel;
  pipeline.on_audio = [&](const std::vector<float>& s) { parallel.insert(parallel.end(), s.begin(), s.end()); };
  std::vector<float> single;
  const auto& organ = bank_instrument("ORGAN1").bytes;
  const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  const int ops[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  auto fm = [&](double t, int reg, int value) {
    engine.fm_write(t, uint8_t(reg), uint8_t(value));
    pipeline.fm_write(t, uint8_t(reg), uint8_t(value));
  };
  auto midi = [&](double t, std::initializer_list<int> bytes) {
    for (int b : bytes) {
      engine.midi_byte(t, uint8_t(b));
      pipeline.midi_byte(t, uint8_t(b));
    }
  };
  for (int ch = 0; ch < 9; ++ch)
    for (int k = 0; k < 11; ++k) fm(0, k == 10 ? 0xC0 + ch : regs[k] + ops[ch], organ[k]);
  // 40 rows of 117.3 ms: FM chords and drum and piano notes, off a row later.
  double t = 0;
  for (int row = 0; row < 40; ++row, t += 117.3) {
    if (row == 20) {
      for (int ch = 0; ch < 9; ++ch) fm(t, 0xB0 + ch, 0x11), fm(t, 0x80 + ops[ch], 0x0F), fm(t, 0x83 + ops[ch], 0x0F);
      t += 6000;
      engine.render_until(t - 100, single);
      pipeline.render_until(t - 100);
      EXPECT_TRUE(engine.resting()) << "the chip and the synthesizer rest in the pause";
    }
    for (int ch = 0; ch < 9; ++ch) {
      fm(t, 0xB0 + ch, 0x11);
      if ((row + ch) % 3 == 0) fm(t + 0.4 * ch, 0xA0 + ch, 0x80 + 9 * row), fm(t + 0.4 * ch, 0xB0 + ch, 0x31);
    }
    midi(t, {0x99, 36 + row % 12, 0x40, 0x90, 48 + row % 24, 0x40});
    midi(t + 100, {0x80, 48 + row % 24, 0});
    engine.render_until(t + 100, single);
    pipeline.render_until(t + 100);
  }
  engine.render_until(t + 1000, single);
  pipeline.finish(t + 1000);
  ASSERT_EQ(parallel.size(), single.size());
  EXPECT_GT(rms(single, 0, single.size()), 0.01);
  size_t first_difference = 0;
  while (first_difference < single.size() && single[first_difference] == parallel[first_difference]) ++first_difference;
  EXPECT_EQ(first_difference, single.size()) << "first differing sample " << first_difference / 2;
}

// A chip left silent for a while, then played: letting the silent stretch
// pass without computing it gives the very samples of rendering it.
TEST(OplChipTest, SkippingASilentStretchSoundsAsRenderingIt) {
  const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  // Vibrato and tremolo on, feedback, a slow release: the clocks matter.
  const uint8_t voice[11] = {0xE1, 0xE2, 0x1A, 0x00, 0xF3, 0xD4, 0x24, 0x26, 0, 0, 0x0E};
  auto load = [&](host::OplChip& chip, int ch) {
    const int op = ch % 3 + 8 * (ch / 3);
    for (int k = 0; k < 11; ++k) chip.write(uint8_t(k == 10 ? 0xC0 + ch : regs[k] + op), voice[k]);
  };
  for (auto core : {host::OplCore::nuked, host::OplCore::mame, host::OplCore::woody}) {
    SCOPED_TRACE(host::opl_core_name(core));
    enum class Pass { rendered, skipped_at_once, skipped_in_pieces };
    auto play = [&](Pass pass) {
      host::OplChip chip(core);
      chip.write(0xBD, 0xC0);  // deep tremolo and vibrato
      for (int ch : {0, 4}) load(chip, ch);
      chip.write(0xA4, 0x57), chip.write(0xB4, 0x2E);  // a note on channel 5, released
      std::vector<int16_t> out(49716);
      chip.render(out.data(), 12000);
      EXPECT_FALSE(chip.silent());
      chip.write(0xB4, 0x0E);
      int rendered = 0;
      while (!chip.silent() && rendered < 20 * 49716) chip.render(out.data(), 100), rendered += 100;
      EXPECT_TRUE(chip.silent());
      const int pause = 123457 + rendered % 7;  // not a multiple of any clock's period
      if (pass == Pass::skipped_at_once) chip.skip(pause);
      for (int left = pause, piece = 1; pass == Pass::skipped_in_pieces && left > 0;
           left -= piece, piece = piece * 7 % 997)
        chip.skip(std::min(left, piece));
      for (int left = pause; pass == Pass::rendered && left > 0; left -= 1000)
        chip.render(out.data(), std::min(left, 1000));
      chip.write(0xA0, 0x98), chip.write(0xB0, 0x31);  // a note on channel 1
      chip.render(out.data(), int(out.size()));
      return out;
    };
    const auto rendered = play(Pass::rendered);
    EXPECT_EQ(play(Pass::skipped_at_once), rendered);
    EXPECT_EQ(play(Pass::skipped_in_pieces), rendered);
  }
}

// The engine rests through a long silence and takes up again with the next
// write: the note after the rest comes out as from an engine that ran all
// along, but for the chip's own residue of released operators (a step of
// its output at most), which the resting engine gives as silence. (Woody's
// core moves a key-on's envelope with the render calls around it, resting
// or not, so only the other two give a stream to compare with.)
TEST(SoundEngineTest, ANoteAfterARestSoundsAsWithTheEngineRunningThroughout) {
  const uint8_t voice[11] = {0xE1, 0xE2, 0x1A, 0x00, 0xF3, 0xD4, 0x24, 0x26, 0, 0, 0x0E};
  for (auto core : {host::OplCore::nuked, host::OplCore::mame}) {
    SCOPED_TRACE(host::opl_core_name(core));
    auto render = [&](bool rest, bool& rested) {
      host::SoundEngine engine({.rate_hz = 48000,
                                .core = core,
                                .midi_synth = false,
                                .soundfont = {},
                                .fm_gain = 1.0f,
                                .synth_gain = 1.0f,
                                .rest_when_silent = rest});
      engine.fm_write(0, 0xBD, 0xC0);
      play(engine, voice, 0x257, 5, 100.0);
      engine.fm_write(400.0, 0xB0, 0x16);
      play(engine, voice, 0x198, 4, 9000.3);
      std::vector<float> out(2 * 48000 * 10);
      for (int at = 0; at < 48000 * 10; at += 256) {
        engine.render(out.data() + 2 * at, 256);
        if (at == 48000 * 8) rested = engine.resting();
      }
      return left(out);
    };
    bool rested = false, ran = true;
    const auto a = render(true, rested), b = render(false, ran);
    EXPECT_TRUE(rested);
    EXPECT_FALSE(ran);
    double worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    EXPECT_LE(worst, 1.5 / 32768) << "a step of the chip's output";
    EXPECT_GT(rms(a, 432000, 442000), 0.01) << "the note after the rest sounds";
  }
}

// A screen that reloads a voice on every pass writes what the chip already
// holds: that neither wakes a resting engine nor changes what it plays.
TEST(SoundEngineTest, WritesThatChangeNothingLeaveTheRestAlone) {
  const uint8_t sine[11] = {0x21, 0x21, 0x3F, 0x00, 0xF0, 0xF0, 0x0F, 0x0F, 0, 0, 0x00};
  host::SoundEngine engine({.rate_hz = 48000, .core = host::OplCore::nuked, .midi_synth = false, .soundfont = {}});
  play(engine, sine, 512, 4, 0.0);
  engine.fm_write(100.0, 0xB0, 0x10);
  std::vector<float> out;
  engine.render_until(1000, out);
  ASSERT_TRUE(engine.resting());
  const uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  for (double t = 1000; t < 1500; t += 10)
    for (int k = 0; k < 11; ++k) engine.fm_write(t, regs[k], sine[k]);
  engine.render_until(1500, out);
  EXPECT_TRUE(engine.resting());
  engine.fm_write(1500.0, 0x40, 0x10);  // a change does wake it
  engine.render_until(1600, out);
  EXPECT_FALSE(engine.resting());
}
