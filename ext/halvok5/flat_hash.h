// SPDX-License-Identifier: MIT
// A small open-addressing hash map from nonzero integer keys to 32-bit values,
// for the per-call indexes of the segmenter. Key 0 marks an empty slot. Each
// slot holds its key and value side by side, so a lookup touches one cache
// line; 32-bit keys make 8-byte slots. Slots are chosen by the process's keyed
// hash (seeded_hash.h), so keys taken from a text or a dictionary cannot be
// chosen to pile up in one run of slots: an insert or a lookup has expected
// constant cost whatever the keys.
#ifndef HALVOK5_FLAT_HASH_H_
#define HALVOK5_FLAT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "budget.h"
#include "seeded_hash.h"

namespace halvok5 {

// The slots of an open-addressing table for n keys: a power of two, at
// least 16, with the keys at most 3/4 of them.
inline size_t HashSlotsFor(size_t n) {
  size_t c = 16;
  while (c * 3 < n * 4) c *= 2;
  return c;
}

// Whether an open-addressing table of slots slots holding keys keys must grow
// before it takes one more, so that the keys stay at most 3/4 of the slots.
inline bool HashSlotsFull(size_t keys, size_t slots) { return (keys + 1) * 4 > slots * 3; }

template <typename Key>
class BasicFlatMap {
 public:
  static constexpr uint32_t kAbsent = 0xFFFFFFFFu;

  explicit BasicFlatMap(size_t expected = 16) : keys_(&ProcessHashKeys()) {
    Rehash(HashSlotsFor(expected));
  }

  size_t size() const { return size_; }
  // Whether the next new key makes it grow.
  bool Full() const { return HashSlotsFull(size_, slots_.size()); }

  // Makes room for this many keys without rehashing on the way.
  void Reserve(size_t expected) {
    size_t c = HashSlotsFor(expected);
    if (c > slots_.size()) Rehash(c);
  }

  // The value for key, or kAbsent. REQUIRES: key != 0.
  uint32_t Find(Key key) const {
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) return kAbsent;
    }
  }

  // Inserts key -> value unless key is present; returns the value now stored.
  // REQUIRES: key != 0.
  uint32_t Insert(Key key, uint32_t value) {
    if (Full()) Rehash(slots_.size() * 2);
    size_t mask = slots_.size() - 1;
    for (size_t i = Home(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i].key == key) return slots_[i].value;
      if (slots_[i].key == 0) {
        slots_[i] = Slot{key, value};
        ++size_;
        return value;
      }
    }
  }

  // Sets the value of key, inserting it if absent. REQUIRES: key != 0.
  void Assign(Key key, uint32_t value) {
    if (Full()) Rehash(slots_.size() * 2);
    size_t mask = slots_.size() - 1;
    size_t i = Home(key) & mask;
    while (slots_[i].key != key && slots_[i].key != 0) i = (i + 1) & mask;
    if (slots_[i].key == 0) ++size_;
    slots_[i] = Slot{key, value};
  }

  // The longest run of occupied slots (for tests of the hashing).
  size_t LongestRun() const {
    size_t longest = 0, run = 0;
    for (size_t k = 0; k < 2 * slots_.size(); ++k) {
      run = slots_[k & (slots_.size() - 1)].key != 0 ? run + 1 : 0;
      if (run > longest) longest = run;
    }
    return longest < slots_.size() ? longest : slots_.size();
  }

 private:
  struct Slot {
    Key key;
    uint32_t value;
  };

  size_t Home(Key key) const {
    if (sizeof(Key) <= 4) return static_cast<size_t>(HashKey32(static_cast<uint32_t>(key), *keys_));
    return static_cast<size_t>(HashKey64(static_cast<uint64_t>(key), *keys_));
  }

  void Rehash(size_t capacity) {
    FilledVec<Slot> slots(capacity, Slot{0, 0});
    size_t mask = capacity - 1;
    for (const Slot& s : slots_) {
      if (s.key == 0) continue;
      size_t i = Home(s.key) & mask;
      while (slots[i].key != 0) i = (i + 1) & mask;
      slots[i] = s;
    }
    slots_.swap(slots);
  }

  const HashKeys* keys_;
  FilledVec<Slot> slots_;
  size_t size_ = 0;
};

using FlatMap = BasicFlatMap<uint32_t>;

}  // namespace halvok5

#endif  // HALVOK5_FLAT_HASH_H_
