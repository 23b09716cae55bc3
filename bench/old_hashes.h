// SPDX-License-Identifier: MIT
// The two unseeded hash functions the per-call indexes used before they were
// keyed per process, kept here as an attacker who read the old source would
// have them: the hostile-input generator builds keys that collide under them.
// A copy on purpose: the module's own functions may change, these must not.
#ifndef HALVOK5_OLD_HASHES_H_
#define HALVOK5_OLD_HASHES_H_

#include <cstddef>
#include <cstdint>

namespace halvok5 {
namespace bench {

// The fixed mixing step of the old flat hash map; its low bits picked the
// first slot, and collisions probed linearly.
inline uint64_t OldMixBits(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// The old word hash: h = h * kOldWordBase + byte, modulo 2^64. Words of one
// length with equal hashes shared their whole probe chain in the word table.
constexpr uint64_t kOldWordBase = 0x100000001B3ULL;

inline uint64_t OldWordHash(const uint8_t* p, size_t n) {
  uint64_t h = 0;
  for (size_t k = 0; k < n; ++k) h = h * kOldWordBase + p[k];
  return h;
}

}  // namespace bench
}  // namespace halvok5

#endif  // HALVOK5_OLD_HASHES_H_
