// SPDX-License-Identifier: MIT
#include "word_table.h"

#include <cstring>

namespace halvok5 {

// Gives distinct words dense ids. Intern hashes the word, and ChainKey mixes hash, length and
// probe number k into a 32-bit key, with 0 turned into 1, until a key is unused or leads to the
// same word.
uint32_t ChainKey(uint64_t hash, size_t n, uint32_t k) {
  uint64_t x = hash + n * 0x9E3779B97F4A7C15ULL + k * 0xC2B2AE3D27D4EB4FULL;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  uint32_t key = static_cast<uint32_t>(x >> 32);
  return key ? key : 1;
}

uint64_t WordHash(const uint8_t* p, size_t n) { return HashBytes(p, n); }

uint32_t WordTable::Intern(const char* p, size_t n) {
  uint64_t h = HashWord(reinterpret_cast<const uint8_t*>(p), n, *keys_);
  for (uint32_t k = 0;; ++k) {
    uint32_t key = ChainKey(h, n, k);
    uint32_t fresh = static_cast<uint32_t>(starts_.size());
    uint32_t id = ids_.Insert(key, fresh);
    if (id == fresh) {
      starts_.push_back(static_cast<uint32_t>(bytes_.size()));
      lengths_.push_back(static_cast<uint8_t>(n));
      bytes_.append(p, n);
      return id;
    }
    // Equal keys do not prove equal words, so length and bytes decide; on a mismatch the loop
    // tries the key for k + 1.
    if (lengths_[id] == n && std::memcmp(bytes(id), p, n) == 0) return id;
  }
}

}  // namespace halvok5
