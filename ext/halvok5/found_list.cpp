// SPDX-License-Identifier: MIT
#include "found_list.h"

#include <cstring>

#include "halvok5_types.h"
#include "seeded_hash.h"

namespace halvok5 {

FoundList::FoundList(const WordTable& table, const Vec<bool>& tracked)
    : table_(table), present_(table.size(), false) {
  size_t count = 0;
  for (uint32_t id = 0; id < table.size(); ++id) count += tracked[id];
  tracked_.Reserve(count);
  for (uint32_t id = 0; id < table.size(); ++id) {
    if (!tracked[id]) continue;
    const char* w = table.bytes(id);
    size_t n = table.length(id);
    uint64_t h = WordHash(reinterpret_cast<const uint8_t*>(w), n);
    for (uint32_t k = 0; tracked_.Insert(ChainKey(h, n, k), id) != id; ++k) {
    }
    if (n > max_length_) max_length_ = n;
    lengths_ |= uint64_t{1} << n;
    if (std::memchr(w, kSeparator, n)) tracked_space_ = true;
  }
}

void FoundList::Add(const char* word, size_t n) { AppendEntry(&list_, word, n); }

void FoundList::Commit() {
  size_t old_size = committed_;
  committed_ = list_.size();
  const uint8_t* s = reinterpret_cast<const uint8_t*>(list_.data());
  // Every substring that ends in the new bytes is new; look up those that could
  // be a tracked word. Without tracked words holding a space, no occurrence can
  // reach across an entry's leading space.
  const HashKeys& keys = ProcessHashKeys();
  for (size_t e = old_size; e < list_.size(); ++e) {
    uint64_t h = 0;
    for (size_t len = 1; len <= max_length_ && len <= e + 1; ++len) {
      uint8_t c = s[e + 1 - len];
      if (c == kSeparator && !tracked_space_) break;
      h = ExtendHashAtFront(h, c, len - 1, keys);
      if (!(lengths_ >> len & 1)) continue;  // no tracked word is this long
      for (uint32_t k = 0;; ++k) {
        uint32_t id = tracked_.Find(ChainKey(h, len, k));
        if (id == FlatMap::kAbsent) break;
        if (table_.length(id) == len && std::memcmp(table_.bytes(id), s + e + 1 - len, len) == 0) {
          present_[id] = true;
          break;
        }
      }
    }
  }
}

}  // namespace halvok5
