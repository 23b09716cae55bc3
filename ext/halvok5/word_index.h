// SPDX-License-Identifier: MIT
// Which words occur in one call's text. "Occurs" is a plain byte-substring
// test, at any byte alignment; the indexes only make it cheap.
#ifndef HALVOK5_WORD_INDEX_H_
#define HALVOK5_WORD_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "budget.h"
#include "flat_hash.h"
#include "word_table.h"

namespace halvok5 {

// For every word of the table, whether it occurs in text[0..n). Linear in the
// text and in the words' bytes: words of four bytes or more go to a trie that
// the text walks (each position walks only where a live word starts, and
// words once found leave the live counts), unless that trie would take more
// memory than the text's allowance; then the text's windows of each length
// the words have are hashed instead, one length at a time. grams: the places
// of the text's 4-byte grams when the caller has them already (a
// TextMatcher's), so that they are not gathered again; nullptr otherwise.
class GramPlaces;
Vec<bool> WordsInText(const WordTable& words, const uint8_t* text, size_t n,
                      const GramPlaces* grams = nullptr);

// Settles, one word at a time, whether words occur in a short text, from
// indexes of the text's own bytes (built on first need: its bytes, 2-byte and
// 3-byte grams, and the places of its 4-byte grams). A word whose first four
// bytes occur in more than kSettlePlaces places, or whose first five occur in
// more than a few, is left undecided, for WordsInText. Each call costs a
// lookup (where its first four bytes differ from the last call's) and a bit
// test of its fifth byte; past that, a byte at each of up to kSettlePlaces
// places and at most a few comparisons of the word.
class TextMatcher {
 public:
  enum Verdict { kAbsent, kPresent, kUndecided };
  // Texts up to this many bytes are worth indexing.
  static constexpr size_t kMaxText = 64u << 10;
  // A word whose first four bytes occur in more places is left undecided.
  static constexpr uint32_t kSettlePlaces = 64;

  TextMatcher(const uint8_t* text, size_t n);
  ~TextMatcher();
  TextMatcher(const TextMatcher&) = delete;
  TextMatcher& operator=(const TextMatcher&) = delete;

  // REQUIRES: 1 <= len <= 39; no byte of w is 0.
  Verdict Settle(const uint8_t* w, size_t len);

  // The places of the text's 4-byte grams, once a word needed them (else nullptr).
  const GramPlaces* grams() const { return grams4_.get(); }

 private:
  // Settle for words of one to three bytes.
  Verdict SettleShort(const uint8_t* w, size_t len);
  // Makes gram the gram looked up last: its places, their fifth bytes and
  // the set of those. REQUIRES: n_ >= 4.
  void LookUp(uint32_t gram);

  const uint8_t* text_;
  size_t n_;
  Vec<uint64_t> bytes1_;  // bit per byte value
  Vec<uint64_t> grams2_;  // bit per 2-byte gram
  FlatMap grams3_;        // 3-byte gram + 1 -> 1
  bool grams3_built_ = false;
  std::unique_ptr<GramPlaces> grams4_;
  uint32_t last_gram_ = 0;   // the 4-byte gram looked up last (0: none; no word holds a 0 byte)
  uint32_t last_count_ = 0;  // its number of places, kSettlePlaces + 1: more
  uint32_t last_places_[kSettlePlaces];     // its places, when no more than kSettlePlaces
  uint8_t last_fifth_[kSettlePlaces];       // the byte after the gram at each (0: none)
  uint64_t last_fifths_[4] = {0, 0, 0, 0};  // bit per byte among last_fifth_
};

}  // namespace halvok5

#endif  // HALVOK5_WORD_INDEX_H_
