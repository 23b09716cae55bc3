// SPDX-License-Identifier: MIT
// A small open-addressing hash map from nonzero integer keys to 32-bit values,
// for the per-call indexes of the segmenter. Key 0 marks an empty slot. Each
// slot holds its key and value side by side, so a lookup touches one cache
// line; 32-bit keys make 8-byte slots.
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

template <typename Key>
class BasicFlatMap {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

  explicit BasicFlatMap(size_t expected = 16) { Rehash(Capacity(expected)); }

  size_t size() const { return size_; }

  // Makes room for this many keys without rehashing on the way.
  void Reserve(size_t expected) {
    size_t c = Capacity(expected);
    if (c > slots_.size()) Rehash(c);
  }

  // The value for key, or kAbsent. REQUIRES: key != 0.
  uint32_t Find(Key key) const {
    size_t mask = slots_.size() - 1;
    for (size_t i = MixBits(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) return kAbsent;
    }
  }

  // Inserts key -> value unless key is present; returns the value now stored.
  // REQUIRES: key != 0.
  uint32_t Insert(Key key, uint32_t value) {
    if ((size_ + 1) * 4 > slots_.size() * 3) Rehash(slots_.size() * 2);  // at most 3/4 full
    size_t mask = slots_.size() - 1;
    for (size_t i = MixBits(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) {
        slots_[i] = Slot{key, value};
        ++size_;
        return value;
      }
    }
  }

 private:
  struct Slot {
    Key key;
    uint32_t value;
  };

  static size_t Capacity(size_t expected) {
    size_t c = 16;
    while (c * 3 < expected * 4) c *= 2;
    return c;
  }

  void Rehash(size_t capacity) {
    std::vector<Slot> slots(capacity, Slot{0, 0});
    size_t mask = capacity - 1;
    for (const Slot& s : slots_) {
      if (s.key == 0) continue;
      size_t i = MixBits(s.key) & mask;
      while (slots[i].key != 0) i = (i + 1) & mask;
      slots[i] = s;
    }
    slots_.swap(slots);
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

using FlatMap = BasicFlatMap<uint32_t>;
using FlatMap64 = BasicFlatMap<uint64_t>;

}  // namespace halvok5

#endif  // HALVOK5_FLAT_HASH_H_
