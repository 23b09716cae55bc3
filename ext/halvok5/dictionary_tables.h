// SPDX-License-Identifier: MIT
// The dictionary as one call needs it. All pairs of the text are resolved
// together: the first-level table is read in one piece and searched for the
// text's first characters, then each of their second-level tables in one
// piece for the text's pairs. Word lists are parsed into shared chains of
// words, so that lists which overlap in the file are parsed once.
//
// Memory stays within the file's size plus an amount that grows with the
// text: a table is searched in place when its keys stand sorted in the file
// (a sorting tool writes them so), and otherwise scanned once for the keys the
// text needs, never copied into an index of its own.
#ifndef HALVOK5_DICTIONARY_TABLES_H_
#define HALVOK5_DICTIONARY_TABLES_H_

#include <cstdint>
#include <vector>

#include "dictionary.h"
#include "flat_hash.h"
#include "word_index.h"

namespace halvok5 {

// What the dictionary says about one character pair.
struct PairEntry {
  uint32_t list = kNotFound;  // word-list offset; kNotFound: not in the dictionary; kNoWordList: none
  uint8_t flag = kNoFlag;     // the stored word flag (nonzero: the pair is a word)
  bool visited = false;       // set by the caller once it has handled the pair
};

// Resolves pairs[k] = lead1 << 24 | trail1 << 16 | lead2 << 8 | trail2 (distinct
// values, both lead bytes >= 0x80, trail2 != 0) as the first matching
// first-level and second-level entries give them. Entries that begin at or
// past the end of the file are not read: they could only read as 0xFF.
std::vector<PairEntry> ResolvePairs(const DictFile& dict, const std::vector<uint32_t>& pairs);

// Word lists as chains of nodes. A node stands for the list as read from one
// position: its first word and the node where the rest begins. Positions are
// the first bytes of words, after any '|' and '?' bytes, so the list read from
// a position is the same whichever list reached it.
class WordLists {
 public:
  static constexpr uint32_t kEnd = 0xFFFFFFFFu;
  static constexpr uint32_t kNoWord = 0xFFFFFFFFu;
  struct Node {
    uint32_t word;  // id in the word table; kNoWord: the list ends here without a word
    uint32_t next;  // next node, or kEnd
  };

  // expected_words: a guess at the number of words to be parsed, to size the indexes.
  WordLists(const DictFile& dict, WordTable* words, size_t expected_words)
      : reader_(dict), size_(dict.size()), words_(words), node_at_(expected_words) {
    nodes_.reserve(expected_words);
  }

  // Parses the list at offset ('?' dropped, '|' ends each word, the list ends
  // at a 0 byte or at a word of 40 bytes or more, a last word without '|' is
  // dropped) and returns its first node, or kEnd for an empty list. Parts read
  // before are linked, not read again. Adding lists in the order of their
  // offsets reads the file front to back.
  uint32_t Add(uint64_t offset);

  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  // The first position at or after pos whose byte is neither '|' nor '?'.
  uint64_t SkipSeparators(uint64_t pos);
  uint8_t Byte(uint64_t pos) { return reader_.ByteAt(pos); }

  WindowedReader reader_;
  uint64_t size_;  // of the file; below 2^31, so positions inside fit 32 bits
  WordTable* words_;
  std::vector<Node> nodes_;
  FlatMap node_at_;  // position + 1 -> node, for positions inside the file
};

}  // namespace halvok5

#endif  // HALVOK5_DICTIONARY_TABLES_H_
