// SPDX-License-Identifier: MIT
// The dictionary's tables as one call needs them. All pairs of the text are
// resolved together: the first-level table is swept once for the text's first
// characters, then every second-level table the text needs, each entry of them
// once however many first-level entries point into it.
//
// Cost: every entry of the tables the text needs is read and tested once, so
// resolving costs a constant times the pairs and the table bytes read,
// whatever those bytes are. Reads: when the file is not held whole, the bytes
// of the tables each level needs are read ahead, tables that lie close
// together with one read between them, so that the sweep's passes over them
// read them once. Memory: a few bytes per pair of the text (and 256 KiB, a
// slot per key, where 8,192 pairs or more share one sweep), and those bytes
// (at most 4 MiB; tables beyond are read a chunk at a time).
#ifndef HALVOK5_DICTIONARY_TABLES_H_
#define HALVOK5_DICTIONARY_TABLES_H_

#include <cstdint>

#include "budget.h"
#include "dictionary.h"
#include "flat_hash.h"

namespace halvok5 {

// What the dictionary says about one character pair.
struct PairEntry {
  uint32_t list =
      kNotFound;           // word-list offset; kNotFound: not in the dictionary; kNoWordList: none
  uint8_t flag = kNoFlag;  // the stored word flag (nonzero: the pair is a word)
};

// Resolves pairs[k] = lead1 << 24 | trail1 << 16 | lead2 << 8 | trail2 (distinct
// values, both lead bytes >= 0x80, trail2 != 0) as the first matching
// first-level and second-level entries give them. Entries that begin at or
// past the end of the file are not read: they could only read as 0xFF.
FilledVec<PairEntry> ResolvePairs(DictFile& dict, const Vec<uint32_t>& pairs);

}  // namespace halvok5

#endif  // HALVOK5_DICTIONARY_TABLES_H_
