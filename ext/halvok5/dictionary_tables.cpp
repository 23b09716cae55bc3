// SPDX-License-Identifier: MIT
#include "dictionary_tables.h"

#include <algorithm>

namespace halvok5 {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

namespace {

uint16_t FirstKey(const uint8_t* entry) { return static_cast<uint16_t>(entry[0] << 8 | entry[5]); }
uint16_t SecondKey(const uint8_t* entry) { return static_cast<uint16_t>(entry[6] << 8 | entry[8]); }

}  // namespace

KeyedTable::KeyedTable(const DictFile& dict, uint64_t offset, uint64_t count, size_t entry_size,
                       KeyFn key)
    : count_(static_cast<uint32_t>(count)), entry_size_(entry_size), key_(key) {
  size_t bytes = static_cast<size_t>(count) * entry_size;
  if (dict.whole() && offset + bytes <= dict.size()) {
    bytes_ = dict.data() + offset;
  } else {
    storage_.resize(bytes);
    dict.Read(offset, bytes, storage_.data());
    bytes_ = storage_.data();
  }
  bool sorted = true;
  for (uint32_t j = 1; j < count_ && sorted; ++j)
    sorted = key_(bytes_ + (j - 1) * entry_size_) <= key_(bytes_ + j * entry_size_);
  if (sorted) return;
  order_.resize(count_);
  for (uint32_t j = 0; j < count_; ++j) order_[j] = j;
  std::stable_sort(order_.begin(), order_.end(), [this](uint32_t x, uint32_t y) {
    return key_(bytes_ + x * entry_size_) < key_(bytes_ + y * entry_size_);
  });
}

const uint8_t* KeyedTable::Entry(uint32_t position) const {
  return bytes_ + static_cast<size_t>(order_.empty() ? position : order_[position]) * entry_size_;
}

const uint8_t* KeyedTable::Find(uint16_t key) const {
  uint32_t lo = 0, hi = count_;  // the first position whose key is >= key
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (key_(Entry(mid)) < key) lo = mid + 1; else hi = mid;
  }
  return lo < count_ && key_(Entry(lo)) == key ? Entry(lo) : nullptr;
}

PairLookup::PairLookup(const DictFile& dict, size_t expected_pairs)
    : dict_(dict),
      first_level_(dict, kFirstTableOffset,
                   EntriesInFile(kFirstTableOffset, dict.getValue(kWordTotalOffset, 4),
                                 kFirstEntrySize, dict.size()),
                   kFirstEntrySize, FirstKey),
      pairs_(expected_pairs) {}

const KeyedTable* PairLookup::SecondLevel(uint16_t first) {
  uint32_t index = second_index_.Find(uint64_t{first} + 1);
  if (index == FlatMap::kAbsent) {
    index = 0;
    if (const uint8_t* e = first_level_.Find(first)) {
      uint64_t addr = BigEndian32(e + 1);
      uint64_t num = static_cast<uint64_t>(e[6]) << 8 | e[7];
      second_level_.emplace_back(dict_, addr, EntriesInFile(addr, num, kSecondEntrySize, dict_.size()),
                                 kSecondEntrySize, SecondKey);
      index = static_cast<uint32_t>(second_level_.size());
    }
    second_index_.Insert(uint64_t{first} + 1, index);
  }
  return index ? &second_level_[index - 1] : nullptr;
}

PairEntry* PairLookup::Find(uint32_t pair) {
  uint32_t fresh = static_cast<uint32_t>(entries_.size());
  uint32_t index = pairs_.Insert(pair, fresh);
  if (index == fresh) {
    PairEntry entry{kNotFound, kNoFlag, false};
    if (const KeyedTable* t = SecondLevel(static_cast<uint16_t>(pair >> 16))) {
      if (const uint8_t* s = t->Find(static_cast<uint16_t>(pair))) entry = PairEntry{BigEndian32(s + 1), s[7], false};
    }
    entries_.push_back(entry);
  }
  return &entries_[index];
}

void ParseWordList(const DictFile& dict, uint64_t offset, ParsedList* out) {
  size_t word_start = out->words.size();
  uint8_t chunk[512];
  const uint8_t* p;
  for (;;) {
    size_t n;
    if (dict.whole() && offset < dict.size()) {
      p = dict.data() + offset;
      uint64_t left = dict.size() - offset;
      n = left < (1u << 20) ? static_cast<size_t>(left) : (1u << 20);
    } else {
      dict.Read(offset, sizeof chunk, chunk);
      p = chunk;
      n = sizeof chunk;
    }
    offset += n;
    for (size_t k = 0; k < n; ++k) {
      uint8_t c = p[k];
      if (c == kIgnored) continue;
      if (c == 0) {
        out->words.resize(word_start);
        return;
      }
      if (c == kWordEnd) {
        if (out->words.size() > word_start) {
          word_start = out->words.size();
          out->ends.push_back(static_cast<uint32_t>(word_start));
        }
        continue;
      }
      out->words.push_back(static_cast<char>(c));
      if (out->words.size() - word_start > kMaxWordBytes) {
        out->words.resize(word_start);
        return;
      }
    }
  }
}

}  // namespace halvok5
