// SPDX-License-Identifier: MIT
// The distinct words of the word lists one call reads, each with a dense id,
// interned with the process's keyed hash so that no word list can be built
// to collide.
#ifndef HALVOK5_WORD_TABLE_H_
#define HALVOK5_WORD_TABLE_H_

#include <cstddef>
#include <cstdint>

#include "budget.h"
#include "flat_hash.h"
#include "seeded_hash.h"

namespace halvok5 {

// The process's keyed hash of a word (seeded_hash.h), extendable at the front.
// REQUIRES: n <= 39.
uint64_t WordHash(const uint8_t* p, size_t n);

// The k-th key of the probe chain for a word with this keyed hash and length:
// words whose keys collide move on to the next key of their chain. Never 0.
uint32_t ChainKey(uint64_t hash, size_t n, uint32_t k);

// Distinct words, each with a dense id in order of first sight.
class WordTable {
 public:
  // Makes room for this many words.
  void Reserve(size_t words) { ids_.Reserve(words); }
  // The id of the word p[0..n), adding it if new. REQUIRES: 1 <= n <= 39.
  uint32_t Intern(const char* p, size_t n);

  size_t size() const { return starts_.size(); }
  const char* bytes(uint32_t id) const { return bytes_.data() + starts_[id]; }
  size_t length(uint32_t id) const { return lengths_[id]; }

 private:
  const HashKeys* keys_ = &ProcessHashKeys();
  Bytes bytes_;
  Vec<uint32_t> starts_;
  Vec<uint8_t> lengths_;
  FlatMap ids_;  // chain keys of the words' keyed hashes (HashWord) -> id
};

}  // namespace halvok5

#endif  // HALVOK5_WORD_TABLE_H_
