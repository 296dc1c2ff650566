// Undo history: steps as the byte runs in which the song changed.
#include "editor/undo_history.h"

#include <algorithm>

namespace {
// Equal bytes between two changed ones that still join them into one run:
// a run costs about this much to describe.
constexpr size_t kJoinGap = sizeof(UndoHistory::Run);
}  // namespace

size_t UndoHistory::Step::memory_bytes() const {
  return sizeof(Step) + runs.capacity() * sizeof(Run) + bytes.capacity();
}

void UndoHistory::start(std::span<const uint8_t> song) {
  song_.assign(song.begin(), song.end());
  steps_.clear();
  done_ = 0;
  step_bytes_ = 0;
}

bool UndoHistory::record(std::span<const uint8_t> song, const char* label, Corner corner) {
  if (!started() || song.size() != song_.size()) {
    start(song);
    return false;
  }
  Step step = difference(song_, song, label);
  if (step.runs.empty()) return false;
  step.corner = corner;
  while (steps_.size() > done_) {
    step_bytes_ -= steps_.back().memory_bytes();
    steps_.pop_back();
  }
  step_bytes_ += step.memory_bytes();
  steps_.push_back(std::move(step));
  ++done_;
  std::copy(song.begin(), song.end(), song_.begin());
  keep_within_limits();
  return true;
}

void UndoHistory::rebase(std::span<const uint8_t> song) {
  if (!started() || song.size() != song_.size()) {
    start(song);
    return;
  }
  std::copy(song.begin(), song.end(), song_.begin());
}

const UndoHistory::Step* UndoHistory::undo() {
  if (done_ == 0) return nullptr;
  const Step& step = steps_[--done_];
  apply(step, false);
  return &step;
}

const UndoHistory::Step* UndoHistory::redo() {
  if (done_ == steps_.size()) return nullptr;
  const Step& step = steps_[done_++];
  apply(step, true);
  return &step;
}

size_t UndoHistory::memory_bytes() const { return sizeof(*this) + song_.capacity() + step_bytes_; }

UndoHistory::Step UndoHistory::difference(std::span<const uint8_t> before, std::span<const uint8_t> after,
                                          const char* label) {
  Step step;
  step.label = label;
  const size_t size = before.size();
  size_t i = 0;
  while (i < size) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    const size_t first = i;
    size_t end = i + 1;  // one past the last changed byte of the run
    for (i = end; i < size && i - end < kJoinGap; ++i)
      if (before[i] != after[i]) end = i + 1;
    step.runs.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(end - first)});
    step.bytes.insert(step.bytes.end(), before.begin() + first, before.begin() + end);
    step.bytes.insert(step.bytes.end(), after.begin() + first, after.begin() + end);
    i = end;
  }
  step.runs.shrink_to_fit();
  step.bytes.shrink_to_fit();
  return step;
}

void UndoHistory::apply(const Step& step, bool newer) {
  size_t at = 0;
  for (const Run& run : step.runs) {
    const auto source = step.bytes.begin() + static_cast<std::ptrdiff_t>(at + (newer ? run.length : 0));
    std::copy(source, source + run.length, song_.begin() + run.offset);
    at += 2 * size_t{run.length};
  }
}

// The newest step always stays, however large.
void UndoHistory::keep_within_limits() {
  while (steps_.size() > 1 && (steps_.size() > kMaxSteps || step_bytes_ > kMaxStepBytes)) {
    step_bytes_ -= steps_.front().memory_bytes();
    steps_.pop_front();
    if (done_ > 0) --done_;
  }
}
