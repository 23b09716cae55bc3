// SPDX-License-Identifier: MIT
// Indexes over words for one call: the distinct words of the word lists read,
// which of them occur in the text, and which occur in the growing list of words
// found. Every "occurs" here is a plain byte-substring test, at any byte
// alignment; the indexes only make it cheap.
#ifndef HALVOK5_WORD_INDEX_H_
#define HALVOK5_WORD_INDEX_H_

#include <cstdint>
#include <cstddef>
#include <memory>
#include <utility>

#include "budget.h"
#include "flat_hash.h"

namespace halvok5 {

// The process's keyed hash of a word (seeded_hash.h), extendable at the front.
// REQUIRES: n <= 39.
uint64_t WordHash(const uint8_t* p, size_t n);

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

// For every word of the table, whether it occurs in text[0..n). Linear in the
// text and in the words' bytes: words of four bytes or more go to a trie that
// the text walks (each position walks only where a live word starts, and
// words once found leave the live counts), unless that trie would take more
// memory than the text's allowance; then the text's windows of each length
// the words have are hashed instead, one length at a time.
Vec<bool> WordsInText(const WordTable& words, const uint8_t* text, size_t n);

class GramPlaces;

// Settles, one word at a time, whether words occur in a short text, from
// indexes of the text's own bytes (built on first need: its bytes, 2-byte and
// 3-byte grams, and the places of its 4-byte grams). A word whose first four
// bytes occur in many places is left undecided, for WordsInText. Each call
// costs a lookup and at most a few comparisons.
class TextMatcher {
 public:
  enum Verdict { kAbsent, kPresent, kUndecided };
  // Texts up to this many bytes are worth indexing.
  static constexpr size_t kMaxText = 64u << 10;

  TextMatcher(const uint8_t* text, size_t n);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // REQUIRES: 1 <= len <= 39; no byte of w is 0.
  Verdict Settle(const uint8_t* w, size_t len);

 private:
  const uint8_t* text_;
  size_t n_;
  Vec<uint64_t> bytes1_;  // bit per byte value
  Vec<uint64_t> grams2_;  // bit per 2-byte gram
  FlatMap grams3_;        // 3-byte gram + 1 -> 1
  bool grams3_built_ = false;
  std::unique_ptr<GramPlaces> grams4_;
};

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
  FlatMap tracked_;         // (hash, length) key -> id, for tracked words only
  size_t max_length_ = 0;   // longest tracked word
  bool tracked_space_ = false;  // some tracked word holds a space byte
  Bytes list_;
  size_t committed_ = 0;  // bytes of list_ that Contains has seen
};

}  // namespace halvok5

#endif  // HALVOK5_WORD_INDEX_H_
