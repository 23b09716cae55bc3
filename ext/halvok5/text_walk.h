// SPDX-License-Identifier: MIT
// The walk over a GBK text that both segmenting paths share: which positions
// start a character pair and which a character on its own.
#ifndef HALVOK5_TEXT_WALK_H_
#define HALVOK5_TEXT_WALK_H_

#include <cstddef>
#include <cstdint>

#include "dict_format.h"

namespace halvok5 {

// The pair of characters at s, as the lookups key it: the 4 bytes big-endian.
inline uint32_t PairAt(const uint8_t* s) { return DecodeBig32(s); }

// Walks the text s[0..n) character by character: on_pair(i) at each character
// at i followed by another double-byte character, on_single(i) at each other
// character. A lone lead byte ends the text, and a character followed by one
// is the text's last. One pass, constant work per byte; reads s[0..n) only.
template <typename OnPair, typename OnSingle>
void WalkText(const uint8_t* s, size_t n, OnPair on_pair, OnSingle on_single) {
  size_t i = 0;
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

}  // namespace halvok5

#endif  // HALVOK5_TEXT_WALK_H_
