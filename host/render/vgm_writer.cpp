/*
 * Records timed FM register writes and builds a VGM file image from them. fm_write and
 * mark_loop_start only collect; file, which is const, replays the list into wait and write
 * commands, then puts the header before them and the GD3 tag behind. Times become whole samples
 * before any difference is taken, so rounding does not add up over a song.
 */
#include "host/render/vgm_writer.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr uint32_t kVersion = 0x151;
constexpr size_t kHeaderBytes = 0x80;
constexpr size_t kDataOffsetField = 0x34;
constexpr uint8_t kYm3812Write = 0x5A, kWait = 0x61, kWait735 = 0x62, kWait882 = 0x63, kShortWait = 0x70, kEnd = 0x66;

void put_le32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void append_le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void append_wait(std::vector<uint8_t>& data, uint32_t samples) {
  while (samples > 0) {
    // Waits of 1 to 16 samples fit in one byte, 0x70 to 0x7F.
    if (samples <= 16) {
      data.push_back(static_cast<uint8_t>(kShortWait + samples - 1));
      return;
    }
    if (samples == 735 || samples == 882) {
      data.push_back(samples == 735 ? kWait735 : kWait882);
      return;
    }
    // The long wait holds 16 bits, so 70000 samples become 65535 and then 4465.
    const uint32_t n = std::min<uint32_t>(samples, 0xFFFF);
    data.insert(data.end(), {kWait, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)});
    samples -= n;
  }
}

// Latin-1 text as UTF-16LE with its NUL.
void append_utf16(std::vector<uint8_t>& out, const std::string& text) {
  for (unsigned char c : text) out.insert(out.end(), {c, 0});
  out.insert(out.end(), {0, 0});
}

std::vector<uint8_t> gd3(const VgmWriter::Tags& tags) {
  // Track, game, system and author in English and in Japanese, date, the
  // one who made the file, notes.
  const std::string fields[11] = {tags.title, "", "", "", tags.system, "", "", "", "", tags.made_by, ""};
  std::vector<uint8_t> strings;
  for (const std::string& s : fields) append_utf16(strings, s);
  std::vector<uint8_t> out = {'G', 'd', '3', ' '};
  append_le32(out, 0x100);
  append_le32(out, static_cast<uint32_t>(strings.size()));
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

}  // namespace

uint32_t VgmWriter::sample_of(double ms) {
  return static_cast<uint32_t>(std::llround(std::max(0.0, ms) * kSampleRateHz / 1000.0));
}

void VgmWriter::fm_write(double song_ms, uint8_t reg, uint8_t value) {
  writes_.push_back({sample_of(song_ms), reg, value});
}

void VgmWriter::mark_loop_start(double song_ms) {
  // The loop is marked by position in the list as well as by time: a write recorded before the
  // mark stays outside the loop even at the same sample.
  loop_write_ = writes_.size();
  loop_sample_ = sample_of(song_ms);
}

std::vector<uint8_t> VgmWriter::file(double end_ms, bool looping, const Tags& tags) const {
  uint32_t end = sample_of(end_ms);
  // Without a loop, a last write later than end_ms extends the file rather than being lost.
  if (!looping && !writes_.empty()) end = std::max(end, writes_.back().sample);
  const uint32_t loop = std::min(loop_sample_, end);
  std::vector<uint8_t> data;
  std::optional<size_t> loop_at;  // data offset of the loop's first command
  uint32_t now = 0, loop_start = 0;
  auto wait_until = [&](uint32_t sample) {
    // The sample must not lie before now, or the unsigned difference would wrap; callers take the
    // maximum with now first.
    append_wait(data, sample - now);
    now = sample;
  };
  auto start_loop = [&] {
    wait_until(std::max(now, loop));
    loop_at = data.size();
    loop_start = now;
  };
  for (size_t i = 0; i < writes_.size(); ++i) {
    if (looping && !loop_at && i >= loop_write_) start_loop();
    const uint32_t at = std::max(writes_[i].sample, now);
    // A write at the end sample belongs to the next pass, so the loop leaves it out.
    if (looping && at >= end) break;
    wait_until(at);
    data.insert(data.end(), {kYm3812Write, writes_[i].reg, writes_[i].value});
  }
  // No write followed the mark, or the end came first: the loop still needs its start.
  if (looping && !loop_at) start_loop();
  wait_until(std::max(now, end));
  data.push_back(kEnd);

  std::vector<uint8_t> out(kHeaderBytes, 0);
  out[0] = 'V', out[1] = 'g', out[2] = 'm', out[3] = ' ';
  put_le32(out, 0x08, kVersion);
  put_le32(out, 0x18, end);
  if (loop_at) {
    // Header offsets count from their own field. A loop 100 bytes into the data gives 128 + 100 -
    // 28 = 200.
    put_le32(out, 0x1C, static_cast<uint32_t>(kHeaderBytes + *loop_at - 0x1C));
    put_le32(out, 0x20, end - loop_start);
  }
  put_le32(out, kDataOffsetField, static_cast<uint32_t>(kHeaderBytes - kDataOffsetField));
  put_le32(out, 0x50, kYm3812ClockHz);
  out.insert(out.end(), data.begin(), data.end());
  // Taken before the tag is appended, when the size is still the position where the tag will
  // begin.
  put_le32(out, 0x14, static_cast<uint32_t>(out.size() - 0x14));
  const std::vector<uint8_t> tag = gd3(tags);
  out.insert(out.end(), tag.begin(), tag.end());
  // The length leaves out the first four bytes and needs the final size, so it is set last.
  put_le32(out, 0x04, static_cast<uint32_t>(out.size() - 4));
  return out;
}

}  // namespace host
