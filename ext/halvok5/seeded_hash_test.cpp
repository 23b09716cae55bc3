// SPDX-License-Identifier: MIT
#include "seeded_hash.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "flat_hash.h"
#include "word_table.h"

namespace halvok5 {
namespace {

// (a * b) mod the prime by doubling and adding, one bit of b at a time.
uint64_t SlowProduct(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  for (int bit = 63; bit >= 0; --bit) {
    r = AddModPrime(r, r);
    if (b >> bit & 1) r = AddModPrime(r, a);
  }
  return r;
}

TEST(SeededHash, ProductsModuloThePrime) {
  std::mt19937_64 rng(3);
  std::vector<uint64_t> values = {0,
                                  1,
                                  2,
                                  kHashPrime - 1,
                                  kHashPrime - 2,
                                  uint64_t{1} << 32,
                                  (uint64_t{1} << 32) - 1,
                                  uint64_t{1} << 60,
                                  (uint64_t{1} << 61) - 3};
  for (int k = 0; k < 500; ++k) values.push_back(rng() % kHashPrime);
  for (uint64_t a : values) {
    for (uint64_t b : {values[3], values[5], values[a % values.size()], rng() % kHashPrime}) {
      uint64_t want = SlowProduct(a, b);
      ASSERT_EQ(MulModPrimeNarrow(a, b), want) << a << " * " << b;
      ASSERT_EQ(MulModPrime(a, b), want) << a << " * " << b;
    }
  }
}

TEST(SeededHash, WordHashExtendsAtTheFront) {
  const std::string w = "\xD6\xD0\xB9\xFA\xC8\xCB|? a";  // GBK "Chinese person", then ASCII
  for (size_t start = w.size(); start-- > 0;) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(w.data());
    uint64_t rest = WordHash(p + start + 1, w.size() - start - 1);
    EXPECT_EQ(ExtendHashAtFront(rest, p[start], w.size() - start - 1),
              WordHash(p + start, w.size() - start));
  }
  EXPECT_NE(WordHash(reinterpret_cast<const uint8_t*>("ab"), 2),
            WordHash(reinterpret_cast<const uint8_t*>("ba"), 2));
}

// The slots of the old, unkeyed index: a fixed mix of the key.
uint64_t OldMix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// Keys that an attacker who knew the hash found by brute force: every one
// lands in the same few slots of a map sized for them.
template <typename Hash>
std::vector<uint32_t> CollidingKeys(size_t count, uint64_t mask, Hash hash) {
  std::vector<uint32_t> keys;
  for (uint32_t k = 1; keys.size() < count; ++k)
    if ((hash(k) & mask) == 0) keys.push_back(k);
  return keys;
}

size_t LongestRunOf(const std::vector<uint32_t>& keys) {
  FlatMap map(keys.size());
  for (uint32_t k : keys) map.Insert(k, 1);
  return map.LongestRun();
}

TEST(SeededHash, KeysBuiltToCollideSpreadUnderOtherKeys) {
  const size_t kCount = 4096;
  const uint64_t kMask = 0x1FFF;  // the map has 8192 slots: one home slot for all of them
  SeedHashKeysForTesting(1);
  const HashKeys known = ProcessHashKeys();
  std::vector<uint32_t> against_known =
      CollidingKeys(kCount, kMask, [&](uint32_t k) { return HashKey32(k, known); });
  std::vector<uint32_t> against_old = CollidingKeys(kCount, kMask, OldMix);

  // With the keys the attack was built for, the map degrades to one long run
  // (so the keys are what they claim to be) ...
  EXPECT_GE(LongestRunOf(against_known), kCount - 1);
  // ... and with any other keys they behave as random keys do.
  for (uint64_t seed : {2, 3, 4}) {
    SCOPED_TRACE(seed);
    SeedHashKeysForTesting(seed);
    EXPECT_LE(LongestRunOf(against_known), 128u);
    EXPECT_LE(LongestRunOf(against_old), 128u);
  }
}

}  // namespace
}  // namespace halvok5
