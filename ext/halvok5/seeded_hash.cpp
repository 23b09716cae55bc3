// SPDX-License-Identifier: MIT
#include "seeded_hash.h"

#include <chrono>
#include <random>

namespace halvok5 {
namespace {

// Makes the hash keys and holds them in one static object. On first use a two-part seed is
// gathered; SplitMix expands the first part into the tables and powers, and the second is then
// mixed into the tables alone. The testing function refills that same object in place.
uint64_t SplitMix(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void FillKeys(HashKeys* keys, uint64_t* state) {
  for (auto& table : keys->table)
    for (uint64_t& word : table) word = SplitMix(state);
  // Drawn again until it lies in [2^32, 2^61 - 1). The mask alone can yield kHashPrime, which is 0
  // modulo the prime and would make every power after power[0] zero.
  uint64_t base;
  do {
    base = SplitMix(state) & kHashPrime;
  } while (base < (uint64_t{1} << 32) || base >= kHashPrime);
  keys->power[0] = 1;
  for (size_t k = 1; k <= kMaxHashedBytes; ++k)
    keys->power[k] = MulModPrime(keys->power[k - 1], base);
}

// 128 bits from the system's random source; the clock and an address only
// where that source fails.
uint64_t RandomSeed(uint64_t* second) {
  uint64_t a = 0, b = 0;
  try {
    std::random_device device;
    for (int k = 0; k < 4; ++k) {
      a = a << 32 | device();
      b = b << 16 ^ device();
    }
  } catch (...) {
  }
  int local = 0;
  // Mixed in whether or not the random device delivered its words.
  a ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  b ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&local));
  *second = b;
  return a;
}

HashKeys* MakeProcessKeys() {
  static HashKeys keys;
  uint64_t second = 0;
  uint64_t state = RandomSeed(&second);
  FillKeys(&keys, &state);
  state ^= second;
  // Stir the second half of the seed into every table word.
  for (auto& table : keys.table)
    for (uint64_t& word : table) word ^= SplitMix(&state);
  return &keys;
}

HashKeys* Keys() {
  static HashKeys* const keys = MakeProcessKeys();
  return keys;
}

}  // namespace

const HashKeys& ProcessHashKeys() { return *Keys(); }

void SeedHashKeysForTesting(uint64_t seed) {
  uint64_t state = seed;
  FillKeys(Keys(), &state);
}

}  // namespace halvok5
