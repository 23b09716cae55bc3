// SPDX-License-Identifier: MIT
// The dictionary's tables as one call needs them: the first-level table read
// in one piece and indexed by character (the first entry of a character wins),
// each second-level table read in one piece the first time a pair of its
// character is looked up, and word lists parsed into their words.
#ifndef HALVOK5_DICTIONARY_TABLES_H_
#define HALVOK5_DICTIONARY_TABLES_H_

#include <cstdint>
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
  // One character's second-level table, read once. Lookups binary-search it
  // in file order when its second characters are sorted there (as a sorting
  // tool writes them), else through an index sorted once, stably, so that the
  // first of equal entries still wins.
  struct SecondTable {
    const uint8_t* bytes = nullptr;
    uint32_t count = 0;
    std::vector<uint8_t> storage;  // the table's bytes when not read in place
    std::vector<uint32_t> order;   // entry numbers by second character, when unsorted
  };

  SecondTable* Table(uint16_t first);
  PairEntry Lookup(const SecondTable& t, uint16_t second) const;

  const DictFile& dict_;
  std::vector<uint8_t> first_table_;
  // Per first character: 1 + index of its first entry, 0 when absent.
  std::vector<uint32_t> first_slot_;
  FlatMap tables_;  // first character + 1 -> index into loaded_
  std::vector<SecondTable> loaded_;
  FlatMap pairs_;   // text pair -> index into entries_
  std::vector<PairEntry> entries_;
};

// The words of one word list in order: word k is words[ends[k-1] .. ends[k]).
struct ParsedList {
  std::string words;
  std::vector<uint32_t> ends;
};

// Parses the list at offset: '?' bytes dropped, '|' ends each word, empty words
// skipped, a trailing word without '|' dropped; the list ends at a 0 byte or
// at a word of 40 bytes or more. Bytes past the end of the file read as 0xFF,
// so the list always ends within 40 bytes of the end of the file.
void ParseWordList(const DictFile& dict, uint64_t offset, ParsedList* out);

}  // namespace halvok5

#endif  // HALVOK5_DICTIONARY_TABLES_H_
