// BNK: an instrument bank of the 1989 AdLib composer software.
// From the public descriptions of the AdLib instrument bank format (Ad
// Lib's own "BKFORMAT.TXT" of January 1989 and the ModdingWiki page
// moddingwiki.shikadi.net/wiki/AdLib_Instrument_Bank_Format):
//   header:  version major, minor; "ADLIB-"; entries used (16-bit LE);
//            entries in the file (16-bit LE); offset of the name list and
//            of the data (32-bit LE each); 8 bytes of zeros
//   names:   per entry: index into the data (16-bit LE), flag (0 unused),
//            name of up to 8 characters and a NUL (9 bytes)
//   data:    per record: mode (0 melodic, 1 percussive), percussion voice,
//            13 bytes of modulator parameters, 13 of carrier parameters,
//            modulator wave, carrier wave (30 bytes)
// The 13 operator parameters, one byte each (the AdLib instrument format,
// moddingwiki.shikadi.net/wiki/AdLib_Instrument_Format): key scale level,
// frequency multiple, feedback, attack, sustain level, sustaining envelope,
// decay, release, output level, tremolo, vibrato, key scale rate, and
// connection, whose sense is the chip's reversed (1 = the modulator
// modulates the carrier). Feedback and connection count in the modulator.
#include "formats/instrument_bank.h"

namespace exchange {

namespace {

constexpr size_t kHeaderBytes = 28, kNameRecordBytes = 12, kDataRecordBytes = 30, kOperatorBytes = 13;

enum Param {
  kKsl,
  kMultiple,
  kFeedback,
  kAttack,
  kSustain,
  kSustaining,
  kDecay,
  kRelease,
  kLevel,
  kTremolo,
  kVibrato,
  kKsr,
  kConnection
};

uint8_t flag(uint8_t v, uint8_t bit) { return v != 0 ? bit : 0; }

// Registers 20, 40, 60, 80 of one operator from its 13 parameters.
void operator_registers(std::span<const uint8_t> p, uint8_t& r20, uint8_t& r40, uint8_t& r60, uint8_t& r80) {
  r20 = static_cast<uint8_t>(flag(p[kTremolo], 0x80) | flag(p[kVibrato], 0x40) | flag(p[kSustaining], 0x20) |
                             flag(p[kKsr], 0x10) | (p[kMultiple] & 0x0F));
  r40 = static_cast<uint8_t>((p[kKsl] & 0x03) << 6 | (p[kLevel] & 0x3F));
  r60 = static_cast<uint8_t>((p[kAttack] & 0x0F) << 4 | (p[kDecay] & 0x0F));
  r80 = static_cast<uint8_t>((p[kSustain] & 0x0F) << 4 | (p[kRelease] & 0x0F));
}

Voice voice_of(std::span<const uint8_t> record) {
  const auto mod = record.subspan(2, kOperatorBytes), car = record.subspan(2 + kOperatorBytes, kOperatorBytes);
  Voice v{};
  operator_registers(mod, v[0], v[2], v[4], v[6]);
  operator_registers(car, v[1], v[3], v[5], v[7]);
  v[8] = record[28] & 0x03;
  v[9] = record[29] & 0x03;
  v[10] = static_cast<uint8_t>((mod[kFeedback] & 0x07) << 1 | (mod[kConnection] != 0 ? 0 : 1));
  return v;
}

}  // namespace

Bank read_bnk(std::span<const uint8_t> bytes) {
  Bank bank;
  if (bytes.size() < kHeaderBytes || std::string(bytes.begin() + 2, bytes.begin() + 8) != "ADLIB-") {
    bank.error = "no AdLib bank signature";
    return bank;
  }
  const size_t entries = bank_bytes::le16(bytes, 10);
  const size_t names_at = bank_bytes::le32(bytes, 12), data_at = bank_bytes::le32(bytes, 16);
  // A list that starts inside the header would read the header as names
  // and voices: no bank is made so.
  if (names_at < kHeaderBytes || data_at < kHeaderBytes) {
    bank.error = std::string("the ") + (names_at < kHeaderBytes ? "name list" : "data") + " starts inside the header";
    return bank;
  }
  if (names_at > bytes.size() || (bytes.size() - names_at) / kNameRecordBytes < entries) {
    bank.error = "the name list runs past the end of the bank";
    return bank;
  }
  for (size_t i = 0; i < entries; ++i) {
    const auto name_record = bytes.subspan(names_at + i * kNameRecordBytes, kNameRecordBytes);
    if (name_record[2] == 0) continue;  // an unused entry
    const size_t record_at = data_at + bank_bytes::le16(name_record, 0) * kDataRecordBytes;
    if (data_at > bytes.size() || record_at + kDataRecordBytes > bytes.size()) {
      bank.error = "instrument " + std::to_string(i + 1) + " points past the end of the bank";
      bank.instruments.clear();
      return bank;
    }
    const auto record = bytes.subspan(record_at, kDataRecordBytes);
    Instrument ins;
    ins.name = bank_bytes::name_field(name_record.subspan(3, 9));
    ins.voice = voice_of(record);
    ins.percussion = record[0] != 0;
    if (ins.percussion) ins.dropped.push_back("percussion voice " + std::to_string(record[1]));
    bank.instruments.push_back(ins);
  }
  return bank;
}

}  // namespace exchange
