// Undo and redo of the changes to the song. The history holds the song as
// one snapshot of bytes and, for each step, only the runs of bytes in which
// the snapshot differed before and after it, with a short name of what was
// done. Undo writes a step's older bytes back, redo its newer ones.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// Where the cursor goes when a step is undone or redone: a song row and a
// track, or row -1 for the first place the step changed.
struct UndoCorner {
  int row = -1;
  int track = 0;
};

class UndoHistory {
 public:
  // Oldest steps are dropped beyond either limit, so a run of whole-song
  // changes (loads, deletes) cannot use up the memory.
  static constexpr size_t kMaxSteps = 4000;
  static constexpr size_t kMaxStepBytes = size_t{16} << 20;

  // Bytes [offset, offset + length) of the snapshot changed.
  struct Run {
    uint32_t offset = 0;
    uint32_t length = 0;
  };
  using Corner = UndoCorner;
  struct Step {
    const char* label = "";      // what the user did, as the status line names it
    Corner corner;               // where the cursor goes after it
    std::vector<Run> runs;       // in rising order of offset
    std::vector<uint8_t> bytes;  // per run: its bytes before, then after
    size_t memory_bytes() const;
  };

  // Starts over from this song, with nothing to undo or redo.
  void start(std::span<const uint8_t> song);
  bool started() const { return !song_.empty(); }

  // The song now: if it differs from the last one, the differing runs
  // become a step (and the steps undone before it are gone for good).
  // Returns whether a step was made. Before start(), only starts.
  bool record(std::span<const uint8_t> song, const char* label, Corner corner = {});
  // Takes the song as it is now without a step: a change that is no edit.
  void rebase(std::span<const uint8_t> song);

  // Takes back the last step, or does again the last one undone; the
  // step, or nullptr when there is none. song() then holds the result.
  const Step* undo();
  const Step* redo();

  const std::vector<uint8_t>& song() const { return song_; }
  size_t undo_steps() const { return done_; }
  size_t redo_steps() const { return steps_.size() - done_; }
  // Heap and object bytes the history holds, its song snapshot included.
  size_t memory_bytes() const;

 private:
  static Step difference(std::span<const uint8_t> before, std::span<const uint8_t> after, const char* label);
  void apply(const Step& step, bool newer);
  void keep_within_limits();

  std::vector<uint8_t> song_;
  std::deque<Step> steps_;
  size_t done_ = 0;        // steps_[0..done_) are done, the rest undone
  size_t step_bytes_ = 0;  // memory of all steps
};
