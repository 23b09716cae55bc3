// SPDX-License-Identifier: MIT
// Accurate segmentation over a dictionary's segmentation section, by the
// rules of jieba's accurate mode without its HMM stage:
//   blocks   runs of characters U+4E00..U+9FD5, ASCII letters, digits and
//            "+#&._%-" are cut by the word graph; outside them "\r\n" is one
//            token and every other character one alone (jieba's whitespace
//            split gives the same: each whitespace character alone);
//   graph    from each character of a block, an edge to the end of every word
//            that starts there and has a frequency above 0 (a character with
//            none gets the edge to its own end);
//   route    from the block's end backwards, each position takes the edge of
//            the largest log(freq or 1) - log(total) + score of the rest, the
//            farther end on a tie;
//   glue     consecutive one-character tokens that are ASCII letters or digits
//            become one token.
// Search mode puts before each token of more than two characters its
// two-character, then (over three characters) its three-character runs that
// are words, left to right.
// The graph is never held: the route meets each position's edges as the
// words starting there are found, from the block's end backwards.
// Cost: linear in the text. Each distinct character and pair of the text is
// looked up in the section once a call (a seeded hash map remembers it, and
// a pair's words are decoded then, so decoding costs at most the bytes
// loaded); each position then walks at most kSegMaxWordChars (32)
// characters, the first step a binary search of the packed first characters
// of the pair's words, each further step a galloping search over them that
// costs a few comparisons when it keeps most of its range, and the route takes at
// most that many edges per position. A text cut (without search) from a
// kept section with routes (SegSection::has_routes) keeps no lexicon of its
// own: every position reads the kept tables (its pairs looked up a stretch
// ahead, each hashed once), walks a group of at most kSegWalkedBytes in
// place, or searches the group's kept decoded words with their weights.
#ifndef HALVOK5_CUTTER_H_
#define HALVOK5_CUTTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "seg_section.h"
#include "text_codec.h"

namespace halvok5 {

// A token: bytes [offset, offset + length) of the caller's text (which the
// decoding keeps below 2^32 bytes: text_codec.h).
struct Token {
  uint32_t offset;
  uint32_t length;
};

// The first characters the cut will look up in text: the distinct characters
// of its blocks, ascending.
std::vector<uint32_t> BlockCharacters(const CharText& text);

// Cuts text into tokens that cover it in order (search: search mode, where
// the tokens overlap). *damaged tells whether a pair's words read broke the
// layout or lay outside their record (the tokens still cover the text).
// REQUIRES: section loaded for BlockCharacters(text). May throw
// std::bad_alloc.
Vec<Token> Cut(const CharText& text, const SegSection& section, bool search, bool* damaged);

}  // namespace halvok5

#endif  // HALVOK5_CUTTER_H_
