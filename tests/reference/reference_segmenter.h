// SPDX-License-Identifier: MIT
// A plain reference segmenter for tests: it walks the dictionary through a
// buffered stdio stream with one seek per probe, reads word lists byte by byte
// and tests "occurs in" with a substring search over the whole text or list,
// step for step as the format is defined. It is slow on purpose and is the
// oracle the product is compared with; it is never linked into the module.
// It spells the byte layout out again on purpose instead of using
// dict_format.h, so that a slip in that header cannot hide in both sides of
// the comparison.
#ifndef HALVOK5_REFERENCE_SEGMENTER_H_
#define HALVOK5_REFERENCE_SEGMENTER_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "halvok5_types.h"

namespace halvok5 {
namespace reference {

// A word list: entries, each one space followed by the entry's bytes.
using WordList = std::string;

// Result of the first-level lookup: the character's second-level table.
struct word1_struct {
  uint32_t addr;  // offset of the second-level table, kNotFound when absent
  int32_t num;    // entries in that table, -1 when absent
};

// Result of the second-level lookup: the pair's word list and word flag.
struct word2_struct {
  uint32_t addr;  // word-list offset; kNoWordList: none; kNotFound: pair absent
  uint8_t word2;  // word flag as stored (nonzero: the pair is a word); kNoFlag when absent
};

// An open dictionary stream and the size it had when opened.
struct Stream {
  FILE* fp = nullptr;
  uint64_t size = 0;
};

// Opens a regular file for reading; false when it cannot be opened.
bool OpenStream(const char* path, Stream* s);
void CloseStream(Stream* s);

uint32_t getValue(const Stream& s, uint64_t start, int length);
word1_struct getword1(const Stream& s, uint32_t word_total, const unsigned char* word);
word2_struct getword2(const Stream& s, uint32_t addr, int32_t num, const unsigned char* word2);
// Words of the list at addr that occur in text and not in string3, each led by a space.
WordList getword3(const Stream& s, uint32_t addr, const std::string& text, const WordList& string3);

// The whole call: text up to its first 0 byte, the composed result.
std::string Segment(const std::string& text, const Stream& s, bool oneword);

// Convenience: opens path; returns false when it cannot be opened.
bool SegmentFile(const std::string& text, const char* path, bool oneword, std::string* out);

}  // namespace reference
}  // namespace halvok5

#endif  // HALVOK5_REFERENCE_SEGMENTER_H_
