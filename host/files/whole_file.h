// Reading an input file whole, with a bound on its size: a file larger than
// anything it could rightly hold is refused by its size before a byte is
// read, so a huge or endless input costs neither time nor memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class WholeFile { kRead, kMissing, kTooLarge, kFailed };

// The bytes of the regular file at `path`, if it holds at most `max_bytes`.
WholeFile read_whole_file(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes);

// "N bytes, more than WHAT (at most M MiB)", for a refusal by size.
std::string too_large(const std::string& path, const std::string& what, size_t max_bytes);

}  // namespace host
