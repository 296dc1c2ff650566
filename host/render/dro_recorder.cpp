#include "host/render/dro_recorder.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// Header of a version 2 capture:
//   "DBRAWOPL", version 2.0 (two 16-bit words), length in pairs (32 bits),
//   length in ms (32 bits), hardware 0 = OPL2, format 0 = interleaved,
//   compression 0, short-delay code, long-delay code, code map length,
//   code map (register of each code). Pairs follow: (code, value); the
//   short delay waits value + 1 ms, the long one (value + 1) x 256 ms.
constexpr size_t kMaxCodes = 126;  // codes 0..125; 126, 127 are the delays

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void DroRecorder::fm_write(double time_ms, uint8_t reg, uint8_t value) {
  if (closed_) return;
  writes_.push_back({static_cast<uint32_t>(std::llround(std::max(0.0, time_ms))), reg, value});
}

bool DroRecorder::close() {
  if (closed_) return file_.ok();
  closed_ = true;
  std::vector<uint8_t> codemap;
  std::vector<int> code_of(256, -1);
  for (const Write& w : writes_) {
    if (code_of[w.reg] >= 0 || codemap.size() >= kMaxCodes) continue;
    code_of[w.reg] = static_cast<int>(codemap.size());
    codemap.push_back(w.reg);
  }
  const uint8_t short_delay = static_cast<uint8_t>(codemap.size());
  const uint8_t long_delay = static_cast<uint8_t>(codemap.size() + 1);
  std::vector<uint8_t> pairs;
  uint32_t now = 0;
  for (const Write& w : writes_) {
    if (code_of[w.reg] < 0) continue;  // more distinct registers than codes
    uint32_t wait = w.time_ms > now ? w.time_ms - now : 0;
    now += wait;
    while (wait >= 256) {
      const uint32_t blocks = std::min<uint32_t>(wait / 256, 256);
      pairs.insert(pairs.end(), {long_delay, static_cast<uint8_t>(blocks - 1)});
      wait -= blocks * 256;
    }
    if (wait > 0) pairs.insert(pairs.end(), {short_delay, static_cast<uint8_t>(wait - 1)});
    pairs.insert(pairs.end(), {static_cast<uint8_t>(code_of[w.reg]), w.value});
  }
  std::vector<uint8_t> file = {'D', 'B', 'R', 'A', 'W', 'O', 'P', 'L'};
  put_le(file, 2, 2);
  put_le(file, 0, 2);
  put_le(file, static_cast<uint32_t>(pairs.size() / 2), 4);
  put_le(file, now, 4);
  file.insert(file.end(), {0, 0, 0, short_delay, long_delay, static_cast<uint8_t>(codemap.size())});
  file.insert(file.end(), codemap.begin(), codemap.end());
  file.insert(file.end(), pairs.begin(), pairs.end());
  return file_.finish(file);
}

}  // namespace host
