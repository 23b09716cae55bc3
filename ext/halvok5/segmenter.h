// SPDX-License-Identifier: MIT
// The text scan: finds the dictionary words of a GBK text.
//
// The text ends at its first 0 byte. A byte of 0x80 or above and the byte after
// it form one character; other bytes are ASCII. At every two adjacent
// double-byte characters the pair is looked up; the result lists, each entry
// led by one space: the words of the pairs' word lists that occur in the text
// and not yet in that list, then the pairs that are words, then (oneword) each
// distinct character.
#ifndef HALVOK5_SEGMENTER_H_
#define HALVOK5_SEGMENTER_H_

#include <cstddef>
#include <string>

#include "dictionary.h"

namespace halvok5 {

// How the call reads the dictionary: table by table with pread, or the whole
// file in one read. kAuto picks by the sizes of the file and the text.
enum class ReadMode { kAuto, kTables, kWhole };

// Segments text[0..len) (up to its first 0 byte) against an open dictionary and
// returns the composed result: empty, or entries each led by one space.
// May throw std::bad_alloc; touches no state outside the call.
std::string Segment(const char* text, size_t len, DictFile& dict, bool oneword,
                    ReadMode mode = ReadMode::kAuto);

}  // namespace halvok5

#endif  // HALVOK5_SEGMENTER_H_
