// FM driver, MIDI through the DSP and the DSP reset, at register level.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "tests/harness.h"

namespace {

using test::FmWrite;

std::vector<std::pair<uint8_t, uint8_t>> pairs(const std::vector<FmWrite>& writes) {
  std::vector<std::pair<uint8_t, uint8_t>> out;
  for (const FmWrite& w : writes) out.emplace_back(w.reg, w.value);
  return out;
}

class SoundDriverTest : public test::ProgramTest {
 protected:
  Program& p() { return *prog; }
  void note(uint8_t n) {
    p().NUOTTINUM = n;
    p().FMOUT();
  }
};

TEST_F(SoundDriverTest, VoiceLoadWritesElevenRegistersThenRhythm) {
  struct Case {
    uint8_t channel;
    std::vector<uint8_t> registers;
  };
  const Case cases[] = {
      {1, {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0, 0xBD}},
      {4, {0x28, 0x2B, 0x48, 0x4B, 0x68, 0x6B, 0x88, 0x8B, 0xE8, 0xEB, 0xC3, 0xBD}},
      {9, {0x32, 0x35, 0x52, 0x55, 0x72, 0x75, 0x92, 0x95, 0xF2, 0xF5, 0xC8, 0xBD}},
  };
  for (const Case& c : cases) {
    fm.writes.clear();
    p().DB = c.channel;
    p().set_ofs();
    for (int k = 1; k <= 11; ++k) p().XB[c.channel][k] = static_cast<uint8_t>(0x10 * c.channel + k);
    p().DRUMS = 0;
    p().DELLAAFM();
    ASSERT_EQ(fm.writes.size(), 12u) << "channel " << int(c.channel);
    for (size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(fm.writes[i].reg, c.registers[i]) << "channel " << int(c.channel) << " write " << i;
      const uint8_t expected = i < 11 ? static_cast<uint8_t>(0x10 * c.channel + i + 1) : 0;
      EXPECT_EQ(fm.writes[i].value, expected) << "channel " << int(c.channel) << " write " << i;
    }
  }
}

TEST_F(SoundDriverTest, NoteBytesGiveBlockAndFrequencyByte) {
  const uint8_t low[12] = {0, 15, 32, 48, 66, 86, 106, 128, 150, 175, 200, 228};
  for (int n = 24; n <= 107; ++n) {
    note(static_cast<uint8_t>(n));
    const int block = (n - 24) / 12 + 1;
    EXPECT_EQ(p().BEMR, block) << n;
    EXPECT_EQ(p().HH, 4 * block) << n;
    EXPECT_EQ(p().LF, low[(n - 24) % 12]) << n;
  }
  note(108);
  EXPECT_EQ(p().BEMR, 8);
  note(119);
  EXPECT_EQ(p().BEMR, 8);
  note(120);
  EXPECT_EQ(p().BEMR, 9);
}

TEST_F(SoundDriverTest, NoteBytesOutsideTheRangeKeepThePreviousBlock) {
  // (previous note, note, block, LF)
  const std::tuple<uint8_t, uint8_t, uint8_t, uint8_t> cases[] = {
      {60, 23, 4, 219},   // 23 - 60 modulo 256
      {72, 122, 5, 50},   // 122 - 72
      {24, 254, 1, 230},  // note off byte as a note
      {100, 0, 7, 160},   // 0 - 96 modulo 256
  };
  for (const auto& [previous, n, block, lf] : cases) {
    note(previous);
    note(n);
    EXPECT_EQ(p().BEMR, block) << int(n);
    EXPECT_EQ(p().HH, 4 * block) << int(n);
    EXPECT_EQ(p().LF, lf) << int(n);
  }
}

TEST_F(SoundDriverTest, KeyOnAndOffBytes) {
  // (note, 0xA0 byte, key-on 0xB0 byte, key-off 0xB0 byte)
  const std::tuple<uint8_t, uint8_t, uint8_t, uint8_t> cases[] = {
      {24, 0, 0x25, 0x05}, {35, 228, 0x25, 0x05}, {60, 0, 0x31, 0x11}, {69, 175, 0x31, 0x11}, {107, 228, 0x3D, 0x1D},
  };
  p().DB = 3;
  for (const auto& [n, a0, on, off] : cases) {
    note(n);
    fm.writes.clear();
    p().TESTAAON();
    p().TESTAAOFF();
    EXPECT_EQ(pairs(fm.writes), (std::vector<std::pair<uint8_t, uint8_t>>{{0xA2, a0}, {0xB2, on}, {0xB2, off}}))
        << "note " << int(n);
  }
}

// Blocks 8 and 9 are played in block 7 with the frequency number doubled
// (quadrupled, at most 1023): key-on keys on, key-off keys off.
TEST_F(SoundDriverTest, NotesOfBlocksEightAndNineKeyOnInBlockSeven) {
  const int number[12] = {256, 271, 288, 304, 322, 342, 362, 384, 406, 431, 456, 484};
  p().DB = 1;
  for (int n = 108; n <= 120; ++n) {
    note(static_cast<uint8_t>(n));
    fm.writes.clear();
    p().TESTAAON();
    p().TESTAAOFF();
    ASSERT_EQ(fm.writes.size(), 3u);
    const int expected = n == 120 ? 1023 : 2 * number[n - 108];
    const uint8_t on = fm.writes[1].value, off = fm.writes[2].value;
    EXPECT_EQ(fm.writes[0].value | ((on & 3) << 8), expected) << n;
    EXPECT_EQ((on >> 2) & 7, 7) << n;
    EXPECT_TRUE(on & 0x20) << "key-on bit of note " << n;
    EXPECT_EQ((off >> 2) & 7, 7) << n;
    EXPECT_EQ(off & 3, on & 3) << n;
    EXPECT_FALSE(off & 0x20) << "key-off of note " << n;
  }
  // A byte outside the notes after a high note keeps its block, and is
  // folded the same way, so its key-off does not key the channel on.
  for (uint8_t after : {uint8_t(122), uint8_t(0)}) {
    note(110);
    note(after);
    fm.writes.clear();
    p().TESTAAON();
    p().TESTAAOFF();
    ASSERT_EQ(fm.writes.size(), 3u);
    EXPECT_TRUE(fm.writes[1].value & 0x20) << "key-on after " << int(after);
    EXPECT_FALSE(fm.writes[2].value & 0x20) << "key-off after " << int(after);
  }
}

// Concert tuning: each note byte keys on at the pitch a MIDI note of that
// number has, as near as the chip's ten-bit frequency numbers come (half a
// step of them, under 1.7 cents, up to the chip's highest pitch; the A and
// C notes within a cent); key-on keys on and key-off keys off.
TEST_F(SoundDriverTest, ConcertTuningKeysNotesOnAtEqualTemperament) {
  ProgramOptions options;
  options.fm_concert_tuning = true;
  make_program(options);
  p().DB = 1;
  for (int n = 24; n <= 120; ++n) {
    note(static_cast<uint8_t>(n));
    fm.writes.clear();
    p().TESTAAON();
    p().TESTAAOFF();
    ASSERT_EQ(fm.writes.size(), 3u);
    const uint8_t on = fm.writes[1].value, off = fm.writes[2].value;
    const int number = fm.writes[0].value | ((on & 3) << 8);
    const int block = (on >> 2) & 7;
    const double hz = number * (3579545.0 / 72.0) / std::ldexp(1.0, 20 - block);
    const double wanted_hz = std::min(440.0 * std::pow(2.0, (n - 69) / 12.0), 1023 * 3579545.0 / 72.0 / 8192);
    const double cents = std::fabs(1200 * std::log2(hz / wanted_hz));
    EXPECT_LE(std::fabs(number - number * wanted_hz / hz), 0.5) << "the nearest number, note " << n;
    EXPECT_LT(cents, 1.7) << "note " << n;
    if (n == 57 || n == 69 || n == 72 || n == 93) {
      EXPECT_LT(cents, 1.0) << "note " << n;
    }
    EXPECT_TRUE(on & 0x20) << n;
    EXPECT_EQ(off, on & ~0x20) << n;
  }
  note(72);
  EXPECT_EQ(p().BEMR, 5) << "the block of the table stays for the bytes that are no note";
}

TEST_F(SoundDriverTest, TrackNotesGoToTheTracksFmChannel) {
  p().X = 5;
  p().KAMA[5] = 25;  // FM channel 9
  note(48);
  p().SOITAFM();
  note(84);  // another track's note: its block goes into the key-off
  p().FMOFF();
  EXPECT_EQ(pairs(fm.writes), (std::vector<std::pair<uint8_t, uint8_t>>{{0xA8, 0}, {0xB8, 0x2D}, {0xB8, 0x19}}));
}

TEST_F(SoundDriverTest, ChannelTenPreviewWritesNoChannelsRegisters) {
  p().DB = 10;
  note(60);
  p().TESTAAON();
  EXPECT_EQ(pairs(fm.writes), (std::vector<std::pair<uint8_t, uint8_t>>{{0xA9, 0}, {0xB9, 0x31}}));
}

TEST_F(SoundDriverTest, MidiNoteOnAndOffBytes) {
  p().X = 1;
  p().KAMA[1] = 1;
  p().NUOT = 60;
  p().MIDION();
  EXPECT_EQ(midi.bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x40}));
  midi.bytes.clear();
  p().X = 2;
  p().KAMA[2] = 16;
  p().X2 = 72;
  p().MIDIOFF();
  EXPECT_EQ(midi.bytes, (std::vector<uint8_t>{0x8F, 0x48, 0x00}));
  EXPECT_TRUE(p().notices.empty());
}

TEST_F(SoundDriverTest, BusyStatusHoldsTheSenderUntilReady) {
  p().X = 1;
  p().KAMA[1] = 3;
  p().NUOT = 64;
  pc.dsp.set_busy_reads(5000);
  p().MIDION();
  EXPECT_EQ(midi.bytes, (std::vector<uint8_t>{0x92, 0x40, 0x40}));
  // All busy reads were spent waiting: the next read is ready again.
  EXPECT_EQ(pc.in(0x22C), 0x7F);
  EXPECT_TRUE(p().notices.empty());
}

TEST_F(SoundDriverTest, DspThatStaysBusyTurnsMidiOffOnce) {
  p().X = 1;
  p().KAMA[1] = 1;
  p().NUOT = 60;
  pc.dsp.set_busy_reads(1 << 30);
  p().MIDION();  // gives up after the first byte's wait
  p().MIDION();
  p().X2 = 60;
  p().MIDIOFF();
  EXPECT_LE(midi.bytes.size(), 1u);
  ASSERT_EQ(p().notices.size(), 1u);
  EXPECT_NE(p().notices[0].find("MIDI off"), std::string::npos);
}

TEST_F(SoundDriverTest, DspResetHandshake) {
  p().DSPRESET();
  EXPECT_FALSE(p().dsp_missing);
  EXPECT_TRUE(p().notices.empty());
  EXPECT_EQ(pc.in(0x22A), 0xFF);  // the answer 0xAA was read by the reset
}

TEST_F(SoundDriverTest, AbsentDspEndsTheResetWithOneNotice) {
  pc.dsp.set_present(false);
  const double start = pc.now_ms();
  p().DSPRESET();
  EXPECT_TRUE(p().dsp_missing);
  EXPECT_LT(pc.now_ms() - start, 1000.0);  // bounded: a hundred 1 ms attempts
  p().DSPRESET();
  EXPECT_EQ(p().notices.size(), 1u);
  pc.dsp.set_present(true);
  p().X = 1;
  p().KAMA[1] = 1;
  p().MIDION();  // the card turned up later: a reset is needed first
  EXPECT_TRUE(midi.bytes.empty());
  p().DSPRESET();
  p().MIDION();
  EXPECT_EQ(midi.bytes.size(), 3u);
}

}  // namespace
