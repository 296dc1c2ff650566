// WOPL: the MIDI bank file of the OPL3 MIDI libraries and bank editors.
// From the public specification "WOPL and OPLI Specification" (text file
// of the OPL3 bank editor project, versions 1..3):
//   header:  "WOPL3-BANK" and a NUL (11 bytes), version (16-bit LE),
//            melodic banks and percussion banks (16-bit BE each), global
//            flags, volume model (19 bytes); from version 2 on, 34 bytes
//            of name and MIDI bank numbers per bank
//   then 128 instruments per melodic bank, then 128 per percussion bank,
//   each 62 bytes (66 from version 3 on, two 16-bit delays added):
//     name (32, NUL-terminated); note offsets of voice 1 and 2 (16-bit
//     signed BE); velocity offset; detune of voice 2; percussion key;
//     flags (1 four-operator, 2 two voices, 4 blank, 0x38 rhythm type);
//     feedback/connection of voice 1 and of voice 2; four operators of
//     5 bytes (20, 40, 60, 80, E0 registers) in the order carrier 1,
//     modulator 1, carrier 2, modulator 2
#include "formats/instrument_bank.h"

namespace exchange {

namespace {

constexpr size_t kHeaderBytes = 19, kBankMetaBytes = 34, kPerBank = 128;
constexpr uint8_t kFourOperators = 0x01, kTwoVoices = 0x02, kBlank = 0x04;
const std::string kMagic("WOPL3-BANK\0", 11);

// Wave selects above 3 are the OPL3's; the OPL2 reads bits 0-1.
uint8_t opl2_wave(Instrument& ins, uint8_t wave) {
  if (wave > 3) ins.dropped.push_back("OPL3 waveform " + std::to_string(wave));
  return wave & 0x03;
}

Instrument instrument_of(std::span<const uint8_t> e, bool percussion) {
  Instrument ins;
  ins.name = bank_bytes::name_field(e.subspan(0, 32));
  const auto car = e.subspan(42, 5), mod = e.subspan(47, 5);
  ins.voice =
      Voice{mod[0], car[0], mod[1], car[1], mod[2], car[2], mod[3], car[3], 0, 0, static_cast<uint8_t>(e[40] & 0x0F)};
  ins.voice[8] = opl2_wave(ins, mod[4]);
  ins.voice[9] = opl2_wave(ins, car[4]);
  ins.percussion = percussion;
  if (percussion) ins.fixed_note = e[38];
  bank_bytes::drop_if_set(ins, static_cast<int16_t>(bank_bytes::be16(e, 32)), "note offset");
  bank_bytes::drop_if_set(ins, static_cast<int8_t>(e[36]), "velocity offset");
  if (e[39] & (kFourOperators | kTwoVoices)) {
    ins.dropped.push_back(e[39] & kFourOperators ? "operators 3 and 4 (four-operator voice)"
                                                 : "second voice (pseudo four-operator)");
  }
  return ins;
}

}  // namespace

Bank read_wopl(std::span<const uint8_t> bytes) {
  Bank bank;
  if (bytes.size() < kHeaderBytes || std::string(bytes.begin(), bytes.begin() + 11) != kMagic) {
    bank.error = "no WOPL signature";
    return bank;
  }
  const uint16_t version = bank_bytes::le16(bytes, 11);
  // Versions 1 to 3 are described; another's layout is unknown.
  if (version < 1 || version > 3) {
    bank.error = "WOPL version " + std::to_string(version) + " is none of the known versions 1 to 3";
    return bank;
  }
  const size_t melodic = bank_bytes::be16(bytes, 13), drums = bank_bytes::be16(bytes, 15);
  const size_t entry_bytes = version >= 3 ? 66 : 62;
  const size_t entries_at = kHeaderBytes + (version >= 2 ? (melodic + drums) * kBankMetaBytes : 0);
  const size_t count = (melodic + drums) * kPerBank;
  if (bytes.size() < entries_at + count * entry_bytes) {
    bank.error = "the bank ends before its " + std::to_string(count) + " instruments";
    return bank;
  }
  for (size_t i = 0; i < count; ++i) {
    const auto e = bytes.subspan(entries_at + i * entry_bytes, entry_bytes);
    if ((e[39] & kBlank) || bank_bytes::all_zero(e.subspan(0, 62))) continue;
    bank.instruments.push_back(instrument_of(e, i >= melodic * kPerBank));
  }
  return bank;
}

}  // namespace exchange
