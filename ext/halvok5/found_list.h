// SPDX-License-Identifier: MIT
// The growing list of list words one call has found, and for the words that
// occur in the text, whether each already occurs in that list as a byte
// substring (across entry boundaries too).
#ifndef HALVOK5_FOUND_LIST_H_
#define HALVOK5_FOUND_LIST_H_

#include <cstddef>
#include <cstdint>
#include <utility>

#include "budget.h"
#include "flat_hash.h"
#include "word_table.h"

namespace halvok5 {

// The list of words found (each entry one space and the word), with, for a
// chosen set of words, whether each occurs in the list as a byte substring,
// across entry boundaries too. Kept up to date as entries are appended.
class FoundList {
 public:
  // Tracks the words of table whose flag in tracked is set.
  FoundList(const WordTable& table, const Vec<bool>& tracked);

  // Whether the tracked word id occurs in the list as it stands.
  bool Contains(uint32_t id) const { return present_[id]; }

  // Appends one entry (a space, then the word's bytes); Contains does not see
  // it before the next Commit.
  void Add(const char* word, size_t n);
  // Brings Contains up to date with the entries added since the last Commit.
  void Commit();

  const Bytes& bytes() const { return list_; }
  // Hands over the list (the object is left empty).
  Bytes Take() { return std::move(list_); }

 private:
  const WordTable& table_;
  Vec<bool> present_;
  FlatMap tracked_;             // (hash, length) key -> id, for tracked words only
  size_t max_length_ = 0;       // longest tracked word
  uint64_t lengths_ = 0;        // bit n: some tracked word has n bytes (n <= 39)
  bool tracked_space_ = false;  // some tracked word holds a space byte
  Bytes list_;
  size_t committed_ = 0;  // bytes of list_ that Contains has seen
};

}  // namespace halvok5

#endif  // HALVOK5_FOUND_LIST_H_
