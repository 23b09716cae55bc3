// SPDX-License-Identifier: MIT
// The walk over a GBK text that both segmenting paths share: which positions
// start a character pair and which a character on its own.
//
// A character starts right after an ASCII byte (whether that byte stood alone
// or ended a character as its trail byte) and two bytes after a lead byte that
// starts one. So inside a run of bytes of 0x80 and above, the characters start
// at even distances from the run's first byte, or from its second where the
// run's first byte is the trail of a lead before it. The walk finds them 64
// bytes at a time from those bytes' high bits, without a branch per byte.
#ifndef HALVOK5_TEXT_WALK_H_
#define HALVOK5_TEXT_WALK_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dict_format.h"

namespace halvok5 {

// The pair of characters at s, as the lookups key it: the 4 bytes big-endian.
inline uint32_t PairAt(const uint8_t* s) { return DecodeBig32(s); }

// How many distinct pairs a text of len bytes holds, given distinct pairs
// seen before the new one at byte at, if the bytes after at bring new ones at
// the rate those came: at most one more for every two bytes left. For sizing
// a set of them when it fills.
inline size_t ProjectedPairs(size_t distinct, size_t at, size_t len) {
  const size_t seen = at + 1, left = len > seen ? len - seen : 0;
  const double rate = static_cast<double>(distinct) / static_cast<double>(seen);
  const size_t more = static_cast<size_t>(rate * static_cast<double>(left));
  return distinct + 1 + (more < left / 2 ? more : left / 2);
}

// Bit k set iff s[k] >= 0x80, for k in [0, 64). Reads s[0..64).
inline uint64_t HighBits64(const uint8_t* s) {
#if defined(__SSE2__)
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v))} << (16 * k);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 64; ++k) bits |= uint64_t{static_cast<uint8_t>(s[k] >> 7)} << k;
  return bits;
#endif
}

// The lowest set bit's index. REQUIRES: bits != 0.
inline unsigned LowestBit(uint64_t bits) {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<unsigned>(__builtin_ctzll(bits));
#else
  unsigned k = 0;
  while (!(bits & 1)) bits >>= 1, ++k;
  return k;
#endif
}

// Walks s[from..n) byte by byte, from a character's first byte: on_pair(i) at
// each character at i followed by another double-byte character, on_single(i)
// at each other character. A lone lead byte ends the text, and a character
// followed by one is the text's last. Constant work per byte; reads s[from..n).
template <typename OnPair, typename OnSingle>
void WalkTextBytes(const uint8_t* s, size_t from, size_t n, OnPair on_pair, OnSingle on_single) {
  size_t i = from;
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 >= n) return;
    bool pair = i + 3 < n && s[i + 2] >= 0x80;
    if (!pair) {
      on_single(i);
      if (i + 2 >= n || s[i + 2] >= 0x80) return;
      i += 3;  // the character and the ASCII byte after it
      continue;
    }
    on_pair(i);
    i += 2;
  }
}

// The characters' first bytes among a block's bytes >= 0x80 (bit k of high
// for byte k), given whether the block's first byte starts a character.
inline uint64_t CharStarts(uint64_t high, bool block_starts_char) {
  constexpr uint64_t kEven = 0x5555555555555555u;
  const uint64_t run_starts = high & ~(high << 1);
  // A run's first byte starts a character but at the block's start, where
  // the byte may be the trail of a lead ending the block before.
  uint64_t even_starts = run_starts & kEven;
  if (!block_starts_char) even_starts &= ~uint64_t{1};
  // Adding 1 at its first byte clears a run that starts at an even place.
  const uint64_t odd_runs = high & (high + even_starts);
  return ((high & ~odd_runs) & kEven) | (odd_runs & ~kEven);
}

// The walk of WalkText; with kSingles false, on_single is never called.
template <bool kSingles, typename OnPair, typename OnSingle>
void WalkTextBlocks(const uint8_t* s, size_t n, OnPair on_pair, OnSingle on_single) {
  size_t base = 0;
  bool starts_char = true;  // whether s[base] is a character's first byte
  uint64_t high = n >= 128 ? HighBits64(s) : 0;
  // Every character of the block has the three bytes a pair needs after it.
  for (; base + 128 <= n; base += 64) {
    const uint64_t next = HighBits64(s + base + 64);
    const uint64_t leads = CharStarts(high, starts_char);
    uint64_t pairs = leads & (high >> 2 | next << 62);
    starts_char = !(leads >> 63);
    if (kSingles) {
      for (uint64_t singles = leads & ~pairs; singles != 0; singles &= singles - 1) {
        const uint64_t before = (singles & (0 - singles)) - 1;
        for (uint64_t p = pairs & before; p != 0; p &= p - 1) on_pair(base + LowestBit(p));
        pairs &= ~before;
        on_single(base + LowestBit(singles));
      }
    }
    for (; pairs != 0; pairs &= pairs - 1) on_pair(base + LowestBit(pairs));
    high = next;
  }
  WalkTextBytes(s, starts_char ? base : base + 1, n, on_pair, on_single);
}

// As WalkTextBytes(s, 0, n, ...), the same calls in the same order, with the
// text taken 64 bytes at a time where 64 more follow. Reads s[0..n) only.
template <typename OnPair, typename OnSingle>
void WalkText(const uint8_t* s, size_t n, OnPair on_pair, OnSingle on_single) {
  WalkTextBlocks<true>(s, n, on_pair, on_single);
}

// As WalkText with no calls for single characters.
template <typename OnPair>
void WalkTextPairs(const uint8_t* s, size_t n, OnPair on_pair) {
  WalkTextBlocks<false>(s, n, on_pair, [](size_t) {});
}

}  // namespace halvok5

#endif  // HALVOK5_TEXT_WALK_H_
