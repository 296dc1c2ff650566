// Instruments read from the instrument files and banks of other FM
// programs: each as the eleven voice bytes of the sound library (SBI
// order: 20 23 40 43 60 63 80 83 E0 E3 C0), its name, and what the bank
// said that the library has no place for. One reader per format, each in
// a file of its own; pure functions over the file's bytes.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace exchange {

using Voice = std::array<uint8_t, 11>;

struct Instrument {
  std::string name;  // as the bank names it; may be empty
  Voice voice{};
  bool percussion = false;
  int fixed_note = -1;               // MIDI note a percussion entry always plays, -1 none
  std::vector<std::string> dropped;  // what was not imported, in a few words
};

// The longest instrument file read: above the largest bank of any of the
// formats read (a BNK of 65535 entries is under 3 MiB; a WOPL of more
// banks than this holds more instruments than a sound folder takes).
constexpr size_t kLongestBankBytes = size_t{16} << 20;

struct Bank {
  std::vector<Instrument> instruments;  // in bank order, empty slots left out
  std::string error;                    // why the file cannot be read
};

Bank read_sbi(std::span<const uint8_t> bytes);
Bank read_ibk(std::span<const uint8_t> bytes);
Bank read_bnk(std::span<const uint8_t> bytes);
Bank read_op2(std::span<const uint8_t> bytes);
Bank read_tmb(std::span<const uint8_t> bytes);
Bank read_wopl(std::span<const uint8_t> bytes);

// The reader for a file name's extension (any case); an error for one
// that no reader takes.
Bank read_instrument_file(const std::string& file_name, std::span<const uint8_t> bytes);

// Helpers the readers share.
namespace bank_bytes {
// The text up to the first NUL of a fixed-size name field.
std::string name_field(std::span<const uint8_t> field);
uint16_t le16(std::span<const uint8_t> b, size_t at);
uint16_t be16(std::span<const uint8_t> b, size_t at);
uint32_t le32(std::span<const uint8_t> b, size_t at);
bool all_zero(std::span<const uint8_t> b);
// "note offset +12" and the like, for a value that is not 0.
void drop_if_set(Instrument& ins, int value, const char* what);
}  // namespace bank_bytes

}  // namespace exchange
