// A fixed array indexed from Lo to Hi, as the program's arrays are declared
// ([-1..2000], [1..16], ...). Indexes are checked in debug builds.
#pragma once
#include <array>
#include <cassert>

template <typename T, int Lo, int Hi>
class OffsetArray {
 public:
  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;

  T& operator[](int i) {
    assert(i >= Lo && i <= Hi);
    return data_[static_cast<size_t>(i - Lo)];
  }
  const T& operator[](int i) const {
    assert(i >= Lo && i <= Hi);
    return data_[static_cast<size_t>(i - Lo)];
  }
  void fill(const T& value) { data_.fill(value); }
  bool operator==(const OffsetArray&) const = default;

 private:
  std::array<T, static_cast<size_t>(Hi - Lo + 1)> data_{};
};
