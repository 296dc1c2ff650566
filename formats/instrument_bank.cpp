// Choosing a reader by extension, and the byte helpers the readers share.
#include "formats/instrument_bank.h"

#include <algorithm>
#include <cctype>

namespace exchange {

Bank read_instrument_file(const std::string& file_name, std::span<const uint8_t> bytes) {
  const size_t dot = file_name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : file_name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".sbi") return read_sbi(bytes);
  if (ext == ".ibk") return read_ibk(bytes);
  if (ext == ".bnk") return read_bnk(bytes);
  if (ext == ".op2") return read_op2(bytes);
  if (ext == ".tmb") return read_tmb(bytes);
  if (ext == ".wopl") return read_wopl(bytes);
  Bank unknown;
  unknown.error = "not an instrument file of a known kind (.sbi .ibk .bnk .op2 .tmb .wopl)";
  return unknown;
}

namespace bank_bytes {

std::string name_field(std::span<const uint8_t> field) {
  std::string name;
  for (uint8_t c : field) {
    if (c == 0) break;
    name.push_back(static_cast<char>(c));
  }
  return name;
}

uint16_t le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint16_t be16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
bool all_zero(std::span<const uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](uint8_t v) { return v == 0; });
}

void drop_if_set(Instrument& ins, int value, const char* what) {
  if (value == 0) return;
  ins.dropped.push_back(std::string(what) + " " + (value > 0 ? "+" : "") + std::to_string(value));
}

}  // namespace bank_bytes
}  // namespace exchange
