// SPDX-License-Identifier: MIT
// Keyed hashing for every per-call index whose keys come from outside (text
// bytes, dictionary bytes and positions). The keys are drawn once per process
// from the system's random source, so a text or dictionary cannot be built to
// collide without knowing them.
//
// - Integer keys: simple tabulation hashing (one random 64-bit word per key
//   byte and byte value, XORed). It is 3-independent, and linear probing over
//   it has expected constant cost for every fixed set of keys.
// - Byte strings of up to 39 bytes: a polynomial in a random base modulo the
//   prime 2^61 - 1. Two distinct strings collide with probability at most
//   39 / 2^61, and the hash extends at the front:
//     Hash(c + w) = c * Base^|w| + Hash(w)  (mod 2^61 - 1).
#ifndef HALVOK5_SEEDED_HASH_H_
#define HALVOK5_SEEDED_HASH_H_

#include <cstddef>
#include <cstdint>

namespace halvok5 {

constexpr uint64_t kHashPrime = (uint64_t{1} << 61) - 1;
// Longest string the string hash has powers for.
constexpr size_t kMaxHashedBytes = 40;

struct HashKeys {
  uint64_t table[8][256];               // tabulation words, one table per key byte
  uint64_t power[kMaxHashedBytes + 1];  // Base^k mod kHashPrime
};

// This process's keys, drawn on first use (thread-safe).
const HashKeys& ProcessHashKeys();

// Replaces the process's keys with ones derived from seed. Tests only: every
// index built before keeps hashing with the old keys. Not thread-safe.
void SeedHashKeysForTesting(uint64_t seed);

// (a * b) mod kHashPrime with 64-bit arithmetic only (32-bit hosts).
// REQUIRES: a, b < kHashPrime.
inline uint64_t MulModPrimeNarrow(uint64_t a, uint64_t b) {
  // a = a1 * 2^32 + a0, b likewise, and 2^61 = 1 (mod the prime).
  uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFu, b1 = b >> 32, b0 = b & 0xFFFFFFFFu;
  uint64_t high = a1 * b1 << 3;      // a1 b1 2^64, below 2^61
  uint64_t mid = a1 * b0 + a0 * b1;  // below 2^62
  uint64_t mid_part = (mid >> 29) + ((mid & 0x1FFFFFFFu) << 32);
  uint64_t low = a0 * b0;
  uint64_t r = (low & kHashPrime) + (low >> 61) + high + mid_part;
  r = (r & kHashPrime) + (r >> 61);
  r = (r & kHashPrime) + (r >> 61);
  return r >= kHashPrime ? r - kHashPrime : r;
}

// (a * b) mod kHashPrime. REQUIRES: a, b < kHashPrime.
inline uint64_t MulModPrime(uint64_t a, uint64_t b) {
#ifdef __SIZEOF_INT128__
  unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  uint64_t r = (static_cast<uint64_t>(p) & kHashPrime) + static_cast<uint64_t>(p >> 61);
  r = (r & kHashPrime) + (r >> 61);
  return r >= kHashPrime ? r - kHashPrime : r;
#else
  return MulModPrimeNarrow(a, b);
#endif
}

inline uint64_t AddModPrime(uint64_t a, uint64_t b) {
  uint64_t r = a + b;
  return r >= kHashPrime ? r - kHashPrime : r;
}

// Keyed hash of a 32-bit key.
inline uint64_t HashKey32(uint32_t key, const HashKeys& k = ProcessHashKeys()) {
  return k.table[0][key & 0xFF] ^ k.table[1][key >> 8 & 0xFF] ^ k.table[2][key >> 16 & 0xFF] ^
         k.table[3][key >> 24];
}

// Keyed hash of a 64-bit key.
inline uint64_t HashKey64(uint64_t key, const HashKeys& k = ProcessHashKeys()) {
  uint64_t h = 0;
  for (int b = 0; b < 8; ++b) h ^= k.table[b][key >> (8 * b) & 0xFF];
  return h;
}

inline uint64_t HashKey(uint32_t key) { return HashKey32(key); }
inline uint64_t HashKey(uint64_t key) { return HashKey64(key); }

// Keyed hash of the bytes p[0..n), below kHashPrime. REQUIRES: n <= kMaxHashedBytes.
inline uint64_t HashBytes(const uint8_t* p, size_t n, const HashKeys& k = ProcessHashKeys()) {
  uint64_t h = 0;
  for (size_t i = 0; i < n; ++i) h = AddModPrime(MulModPrime(h, k.power[1]), p[i] + 1u);
  return h;
}

// Keyed hash of a word p[0..n) taken four bytes at a time (the last group
// padded with zeros), led by its length: a polynomial of at most 11 terms
// below 2^32, so two distinct words collide with probability at most 11 / 2^61.
// Cheaper than HashBytes, but it does not extend at the front.
inline uint64_t HashWord(const uint8_t* p, size_t n, const HashKeys& k = ProcessHashKeys()) {
  uint64_t h = n + 1;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint32_t group = static_cast<uint32_t>(p[i]) << 24 | static_cast<uint32_t>(p[i + 1]) << 16 |
                     static_cast<uint32_t>(p[i + 2]) << 8 | p[i + 3];
    h = AddModPrime(MulModPrime(h, k.power[1]), group);
  }
  if (i < n) {
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) group = group << 8 | (i + j < n ? p[i + j] : 0);
    h = AddModPrime(MulModPrime(h, k.power[1]), group);
  }
  return h;
}

// Hash(c + w) from Hash(w), where |w| = n. REQUIRES: n < kMaxHashedBytes.
inline uint64_t ExtendHashAtFront(uint64_t hash_w, uint8_t c, size_t n,
                                  const HashKeys& k = ProcessHashKeys()) {
  return AddModPrime(MulModPrime(c + 1u, k.power[n]), hash_w);
}

}  // namespace halvok5

#endif  // HALVOK5_SEEDED_HASH_H_
