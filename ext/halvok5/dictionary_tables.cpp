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

PairLookup::PairLookup(const DictFile& dict, size_t expected_pairs)
    : dict_(dict), first_slot_(65536, 0), pairs_(expected_pairs) {
  uint32_t word_total = dict.getValue(kWordTotalOffset, 4);
  uint64_t n = EntriesInFile(kFirstTableOffset, word_total, kFirstEntrySize, dict.size());
  first_table_.resize(n * kFirstEntrySize);
  dict.Read(kFirstTableOffset, first_table_.size(), first_table_.data());
  for (uint64_t k = n; k-- > 0;) {  // backwards, so that the first entry is stored last
    const uint8_t* e = &first_table_[k * kFirstEntrySize];
    if (e[0] < 0x80) continue;  // no text character starts with an ASCII byte
    first_slot_[static_cast<uint16_t>(e[0] << 8 | e[5])] = static_cast<uint32_t>(k + 1);
  }
}

namespace {

uint16_t SecondKey(const uint8_t* entry) {
  return static_cast<uint16_t>(entry[6] << 8 | entry[8]);
}

}  // namespace

PairLookup::SecondTable* PairLookup::Table(uint16_t first) {
  uint32_t slot = first_slot_[first];
  if (slot == 0) return nullptr;
  uint32_t fresh = static_cast<uint32_t>(loaded_.size());
  uint32_t index = tables_.Insert(uint64_t{first} + 1, fresh);
  if (index != fresh) return &loaded_[index];

  loaded_.emplace_back();
  SecondTable& t = loaded_.back();
  const uint8_t* e = &first_table_[static_cast<uint64_t>(slot - 1) * kFirstEntrySize];
  uint64_t addr = BigEndian32(e + 1);
  uint64_t num = static_cast<uint64_t>(e[6]) << 8 | e[7];
  uint64_t n = EntriesInFile(addr, num, kSecondEntrySize, dict_.size());
  t.count = static_cast<uint32_t>(n);
  size_t bytes = static_cast<size_t>(n * kSecondEntrySize);
  if (dict_.whole() && addr + bytes <= dict_.size()) {
    t.bytes = dict_.data() + addr;
  } else {
    t.storage.resize(bytes);
    dict_.Read(addr, bytes, t.storage.data());
    t.bytes = t.storage.data();
  }
  bool sorted = true;
  for (uint32_t j = 1; j < t.count && sorted; ++j)
    sorted = SecondKey(t.bytes + (j - 1) * kSecondEntrySize) <= SecondKey(t.bytes + j * kSecondEntrySize);
  if (!sorted) {
    t.order.resize(t.count);
    for (uint32_t j = 0; j < t.count; ++j) t.order[j] = j;
    const uint8_t* b = t.bytes;
    std::stable_sort(t.order.begin(), t.order.end(), [b](uint32_t x, uint32_t y) {
      return SecondKey(b + x * kSecondEntrySize) < SecondKey(b + y * kSecondEntrySize);
    });
  }
  return &t;
}

PairEntry PairLookup::Lookup(const SecondTable& t, uint16_t second) const {
  auto entry = [&t](uint32_t k) {
    return t.bytes + static_cast<size_t>(t.order.empty() ? k : t.order[k]) * kSecondEntrySize;
  };
  uint32_t lo = 0, hi = t.count;  // first position whose key is >= second
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (SecondKey(entry(mid)) < second) lo = mid + 1; else hi = mid;
  }
  if (lo == t.count || SecondKey(entry(lo)) != second) return PairEntry{kNotFound, kNoFlag, false};
  const uint8_t* s = entry(lo);
  return PairEntry{BigEndian32(s + 1), s[7], false};
}

PairEntry* PairLookup::Find(uint32_t pair) {
  uint32_t fresh = static_cast<uint32_t>(entries_.size());
  uint32_t index = pairs_.Insert(pair, fresh);
  if (index == fresh) {
    SecondTable* t = Table(static_cast<uint16_t>(pair >> 16));
    entries_.push_back(t ? Lookup(*t, static_cast<uint16_t>(pair)) : PairEntry{kNotFound, kNoFlag, false});
  }
  return &entries_[index];
}

void ParseWordList(const DictFile& dict, uint64_t offset, ParsedList* out) {
  out->words.clear();
  out->ends.clear();
  size_t word_start = 0;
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
