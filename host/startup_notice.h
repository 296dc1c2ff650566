// A line of the start-up screen's device notices: indented as the mouse
// line there, cut to fit the screen (a long one gives up its indent first).
#pragma once
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace host {

constexpr size_t kStartupNoticeWidth = 79;

inline std::string startup_notice(const std::string& text) {
  constexpr size_t kIndent = 28, kWidth = kStartupNoticeWidth;
  const size_t indent = text.size() < kWidth ? std::min(kIndent, kWidth - text.size()) : 0;
  std::string line = std::string(indent, ' ') + text;
  if (line.size() > kWidth) line = line.substr(0, kWidth - 3) + "...";
  return line;
}

// The audio device's lines: one when it fits, else two, so that the
// latency figure is never cut off.
inline std::vector<std::string> audio_notices(const std::string& device, const std::string& core, double latency_ms) {
  const std::string latency = "latency " + std::to_string(std::lround(latency_ms)) + " ms";
  const std::string line = "Audio: " + device + ", FM core " + core + ", " + latency;
  if (line.size() <= kStartupNoticeWidth) return {startup_notice(line)};
  return {startup_notice("Audio: " + device + ", " + latency), startup_notice("FM core " + core)};
}

}  // namespace host
