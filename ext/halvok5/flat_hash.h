// SPDX-License-Identifier: MIT
// A small open-addressing hash map from nonzero 64-bit keys to 32-bit values,
// for the per-call indexes of the segmenter. Key 0 marks an empty slot.
#ifndef HALVOK5_FLAT_HASH_H_
#define HALVOK5_FLAT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvok5 {

inline uint64_t MixBits(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

class FlatMap {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

  explicit FlatMap(size_t expected = 16) { Rehash(Capacity(expected)); }

  size_t size() const { return size_; }

  // Makes room for this many keys without rehashing on the way.
  void Reserve(size_t expected) {
    size_t c = Capacity(expected);
    if (c > keys_.size()) Rehash(c);
  }

  // The value for key, or kAbsent. REQUIRES: key != 0.
  uint32_t Find(uint64_t key) const {
    size_t mask = keys_.size() - 1;
    for (size_t i = MixBits(key) & mask;; i = (i + 1) & mask) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == 0) return kAbsent;
    }
  }

  // Inserts key -> value unless key is present; returns the value now stored.
  // REQUIRES: key != 0.
  uint32_t Insert(uint64_t key, uint32_t value) {
    if ((size_ + 1) * 4 > keys_.size() * 3) Rehash(keys_.size() * 2);  // at most 3/4 full
    size_t mask = keys_.size() - 1;
    for (size_t i = MixBits(key) & mask;; i = (i + 1) & mask) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == 0) {
        keys_[i] = key;
        values_[i] = value;
        ++size_;
        return value;
      }
    }
  }

 private:
  static size_t Capacity(size_t expected) {
    size_t c = 16;
    while (c * 3 < expected * 4) c *= 2;
    return c;
  }

  void Rehash(size_t capacity) {
    std::vector<uint64_t> keys(capacity, 0);
    std::vector<uint32_t> values(capacity);
    size_t mask = capacity - 1;
    for (size_t k = 0; k < keys_.size(); ++k) {
      if (keys_[k] == 0) continue;
      size_t i = MixBits(keys_[k]) & mask;
      while (keys[i] != 0) i = (i + 1) & mask;
      keys[i] = keys_[k];
      values[i] = values_[k];
    }
    keys_.swap(keys);
    values_.swap(values);
  }

  std::vector<uint64_t> keys_;
  std::vector<uint32_t> values_;
  size_t size_ = 0;
};

}  // namespace halvok5

#endif  // HALVOK5_FLAT_HASH_H_
