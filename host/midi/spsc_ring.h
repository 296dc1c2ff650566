// A ring of fixed room between one thread that writes and one that reads
// (the program's thread and a MIDI port's), without a lock: each index is
// an atomic that only its own side stores, the writer publishing an item
// with a release store that the reader's acquire load sees, so the item's
// bytes are whole before the reader takes them (and a race checker sees
// the same order).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <optional>

namespace host {

template <typename T, size_t Capacity>
class SpscRing {
 public:
  // From the writer: false when the ring is full (the item is not taken).
  bool push(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    items_[tail % Capacity] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  // From the reader: the oldest item, left in the ring.
  std::optional<T> peek() const {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return std::nullopt;
    return items_[head % Capacity];
  }
  // From the reader: drops the oldest item (after peek found one).
  void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  // Items waiting; exact from either side only while the other is still.
  size_t size() const { return tail_.load(std::memory_order_acquire) - head_.load(std::memory_order_acquire); }

 private:
  std::array<T, Capacity> items_{};
  // Free-running counts of items written and read, apart on cache lines
  // so the two threads do not contend for one.
  alignas(64) std::atomic<size_t> tail_{0};
  alignas(64) std::atomic<size_t> head_{0};
};

}  // namespace host
