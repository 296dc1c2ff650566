// OP2: the instrument bank of a DOS sound library (GENMIDI), 128 melodic
// and 47 percussion instruments.
// From the public description of the OP2 bank format on the ModdingWiki
// (moddingwiki.shikadi.net/wiki/OP2_Bank_Format):
//   char[8]          "#OPL_II#"
//   byte[175][36]    instruments: flags (16-bit LE: 1 fixed pitch, 4 two
//                    voices), fine tune of the second voice, fixed note,
//                    then two voices of 16 bytes:
//                    20 60 80 E0 of the modulator, its key scale (bits 6-7
//                    of 40) and level (bits 0-5 of 40), feedback C0, the
//                    same six for the carrier, an unused byte, and a note
//                    offset (16-bit signed LE)
//   char[175][32]    names, NUL-terminated
// Percussion entries 128..174 are MIDI notes 35..81.
#include "formats/instrument_bank.h"

namespace exchange {

namespace {

constexpr size_t kCount = 175, kMelodic = 128, kEntryBytes = 36, kNameBytes = 32, kEntriesAt = 8;
constexpr size_t kNamesAt = kEntriesAt + kCount * kEntryBytes;
constexpr int kFirstDrumNote = 35;
constexpr uint16_t kFixedPitch = 0x01, kTwoVoices = 0x04;

Voice voice_of(std::span<const uint8_t> v) {
  return Voice{v[0],
               v[7],
               static_cast<uint8_t>((v[4] & 0xC0) | (v[5] & 0x3F)),
               static_cast<uint8_t>((v[11] & 0xC0) | (v[12] & 0x3F)),
               v[1],
               v[8],
               v[2],
               v[9],
               v[3],
               v[10],
               v[6]};
}

}  // namespace

Bank read_op2(std::span<const uint8_t> bytes) {
  Bank bank;
  if (bytes.size() < 8 || std::string(bytes.begin(), bytes.begin() + 8) != "#OPL_II#") {
    bank.error = "no OP2 signature";
    return bank;
  }
  if (bytes.size() < kNamesAt + kCount * kNameBytes) {
    bank.error = "the bank ends before its 175 instruments and names";
    return bank;
  }
  for (size_t i = 0; i < kCount; ++i) {
    const auto entry = bytes.subspan(kEntriesAt + i * kEntryBytes, kEntryBytes);
    const std::string name = bank_bytes::name_field(bytes.subspan(kNamesAt + i * kNameBytes, kNameBytes));
    if (bank_bytes::all_zero(entry) && name.empty()) continue;
    const uint16_t flags = bank_bytes::le16(entry, 0);
    Instrument ins;
    ins.name = name;
    ins.voice = voice_of(entry.subspan(4, 16));
    ins.percussion = i >= kMelodic;
    if (flags & kFixedPitch) ins.fixed_note = entry[3];
    if (ins.percussion && ins.fixed_note < 0) ins.fixed_note = kFirstDrumNote + static_cast<int>(i - kMelodic);
    bank_bytes::drop_if_set(ins, static_cast<int16_t>(bank_bytes::le16(entry, 18)), "note offset");
    if (flags & kTwoVoices) ins.dropped.push_back("second voice (pseudo four-operator)");
    bank.instruments.push_back(ins);
  }
  return bank;
}

}  // namespace exchange
