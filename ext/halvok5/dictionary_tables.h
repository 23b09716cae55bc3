// SPDX-License-Identifier: MIT
// The dictionary's tables as one call needs them: the first-level table read
// in one piece and indexed by character (the first entry of a character wins),
// each second-level table read in one piece the first time a pair of its
// character is looked up, and word lists parsed into their words.
#ifndef HALVOK5_DICTIONARY_TABLES_H_
#define HALVOK5_DICTIONARY_TABLES_H_

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dictionary.h"
#include "flat_hash.h"

namespace halvok5 {

// What the dictionary says about one character pair.
struct PairEntry {
  uint32_t list;  // word-list offset; kNotFound: not in the dictionary; kNoWordList: no list
  uint8_t flag;   // the stored word flag (nonzero: the pair is a word)
  bool visited;   // set by the caller once it has handled the pair
};

// A table of fixed-size entries read in one piece (in place in a whole-file
// copy, or into storage of its own), searchable by a 16-bit key of each entry.
// When the keys already stand in order in the file (as a sorting tool writes
// them) the search runs on the entries themselves; otherwise on an index
// sorted once, stably, so that of entries with equal keys the first in the
// file is still found first.
class KeyedTable {
 public:
  using KeyFn = uint16_t (*)(const uint8_t* entry);

  // Reads count entries of entry_size bytes at offset (past-the-end bytes as
  // 0xFF). REQUIRES: count * entry_size fits in memory (callers bound it by the
  // file size).
  KeyedTable(const DictFile& dict, uint64_t offset, uint64_t count, size_t entry_size, KeyFn key);

  // The first entry (in file order) whose key is key, or nullptr.
  const uint8_t* Find(uint16_t key) const;

 private:
  const uint8_t* Entry(uint32_t position) const;

  const uint8_t* bytes_ = nullptr;
  uint32_t count_ = 0;
  size_t entry_size_;
  KeyFn key_;
  std::vector<uint8_t> storage_;
  std::vector<uint32_t> order_;  // entry numbers by key, when the file's are out of order
};

class PairLookup {
 public:
  // Reads word_total and the first-level table. Entries that begin at or past
  // the end of the file are not read: they could only read as 0xFF.
  PairLookup(const DictFile& dict, size_t expected_pairs);

  // The entry for pair = lead1 << 24 | trail1 << 16 | lead2 << 8 | trail2, as
  // the first matching first-level and second-level entries give it. The
  // pointer stays valid until the next call. REQUIRES: both lead bytes >= 0x80
  // and trail2 != 0.
  PairEntry* Find(uint32_t pair);

 private:
  // The second-level table of a first character, read the first time it is needed.
  const KeyedTable* SecondLevel(uint16_t first);

  const DictFile& dict_;
  KeyedTable first_level_;
  FlatMap second_index_;  // first character + 1 -> 1 + index into second_level_, or 0: none
  std::deque<KeyedTable> second_level_;  // a deque: tables never move
  FlatMap pairs_;         // text pair -> index into entries_
  std::vector<PairEntry> entries_;
};

// Words in order: word k is words[ends[k-1] .. ends[k]) (word 0 starts at 0).
struct ParsedList {
  std::string words;
  std::vector<uint32_t> ends;
};

// Appends the words of the list at offset to out: '?' bytes dropped, '|' ends each word, empty words
// skipped, a trailing word without '|' dropped; the list ends at a 0 byte or
// at a word of 40 bytes or more. Bytes past the end of the file read as 0xFF,
// so the list always ends within 40 bytes of the end of the file.
void ParseWordList(const DictFile& dict, uint64_t offset, ParsedList* out);

}  // namespace halvok5

#endif  // HALVOK5_DICTIONARY_TABLES_H_
