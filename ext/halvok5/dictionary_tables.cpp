// SPDX-License-Identifier: MIT
#include "dictionary_tables.h"

#include <algorithm>
#include <utility>

namespace halvok5 {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct FirstKey {
  uint16_t operator()(const uint8_t* entry) const { return static_cast<uint16_t>(entry[0] << 8 | entry[5]); }
};
struct SecondKey {
  uint16_t operator()(const uint8_t* entry) const { return static_cast<uint16_t>(entry[6] << 8 | entry[8]); }
};

// A table of fixed-size entries read in one piece: in place in a whole-file
// copy, or into storage of its own.
class Table {
 public:
  Table(const DictFile& dict, WindowedReader* reader, uint64_t offset, uint64_t count, size_t entry_size)
      : count_(static_cast<size_t>(count)), entry_size_(entry_size) {
    size_t bytes = count_ * entry_size;
    // Every entry begins inside the file, so at most its last bytes lie in the padding.
    if (dict.whole() && offset + bytes <= dict.size() + DictFile::kPadding) {
      bytes_ = dict.data() + offset;
    } else {
      storage_.resize(bytes);
      reader->Read(offset, bytes, storage_.data());
      bytes_ = storage_.data();
    }
  }

  // For each wanted key (sorted, distinct), the first entry in file order
  // with that key, or nullptr.
  template <typename KeyFn>
  std::vector<const uint8_t*> FindFirst(const std::vector<uint16_t>& wanted, KeyFn key) const {
    std::vector<const uint8_t*> found(wanted.size(), nullptr);
    bool sorted = true;
    for (size_t j = 1; j < count_ && sorted; ++j) sorted = key(Entry(j - 1)) <= key(Entry(j));
    if (sorted) {
      // Equal keys stand together, the first in file order first.
      size_t lo = 0;
      for (size_t w = 0; w < wanted.size(); ++w) {
        size_t hi = count_;
        while (lo < hi) {
          size_t mid = lo + (hi - lo) / 2;
          if (key(Entry(mid)) < wanted[w]) lo = mid + 1; else hi = mid;
        }
        if (lo < count_ && key(Entry(lo)) == wanted[w]) found[w] = Entry(lo);
      }
      return found;
    }
    FlatMap index(wanted.size());
    for (size_t w = 0; w < wanted.size(); ++w) index.Insert(uint64_t{wanted[w]} + 1, static_cast<uint32_t>(w));
    size_t left = wanted.size();
    for (size_t j = 0; j < count_ && left > 0; ++j) {
      uint32_t w = index.Find(uint64_t{key(Entry(j))} + 1);
      if (w != FlatMap::kAbsent && !found[w]) {
        found[w] = Entry(j);
        --left;
      }
    }
    return found;
  }

 private:
  const uint8_t* Entry(size_t j) const { return bytes_ + j * entry_size_; }

  const uint8_t* bytes_ = nullptr;
  size_t count_;
  size_t entry_size_;
  std::vector<uint8_t> storage_;
};

}  // namespace

std::vector<PairEntry> ResolvePairs(const DictFile& dict, const std::vector<uint32_t>& pairs) {
  std::vector<PairEntry> entries(pairs.size());
  // The tables are read in the order of their first characters, which is
  // the order in the file of a dictionary written sorted.
  WindowedReader reader(dict);
  std::vector<uint64_t> packed(pairs.size());  // pair << 32 | its number, to sort by pair
  for (uint32_t k = 0; k < pairs.size(); ++k) packed[k] = uint64_t{pairs[k]} << 32 | k;
  std::sort(packed.begin(), packed.end());
  std::vector<uint32_t> order(pairs.size());
  for (size_t k = 0; k < packed.size(); ++k) order[k] = static_cast<uint32_t>(packed[k]);
  packed = std::vector<uint64_t>();

  std::vector<uint16_t> firsts;
  for (uint32_t k : order) {
    uint16_t f = static_cast<uint16_t>(pairs[k] >> 16);
    if (firsts.empty() || firsts.back() != f) firsts.push_back(f);
  }
  // Where each first character's second-level table lies.
  std::vector<std::pair<uint64_t, uint64_t>> tables(firsts.size(), {0, 0});
  {
    uint64_t n = EntriesInFile(kFirstTableOffset, dict.getValue(kWordTotalOffset, 4), kFirstEntrySize,
                               dict.size());
    Table first_level(dict, &reader, kFirstTableOffset, n, kFirstEntrySize);
    std::vector<const uint8_t*> found = first_level.FindFirst(firsts, FirstKey());
    for (size_t f = 0; f < firsts.size(); ++f) {
      if (!found[f]) continue;
      uint64_t addr = BigEndian32(found[f] + 1);
      uint64_t num = static_cast<uint64_t>(found[f][6]) << 8 | found[f][7];
      tables[f] = {addr, EntriesInFile(addr, num, kSecondEntrySize, dict.size())};
    }
  }
  size_t k = 0;
  std::vector<uint16_t> seconds;
  for (size_t f = 0; f < firsts.size(); ++f) {
    size_t begin = k;
    seconds.clear();
    while (k < order.size() && static_cast<uint16_t>(pairs[order[k]] >> 16) == firsts[f])
      seconds.push_back(static_cast<uint16_t>(pairs[order[k++]]));
    if (tables[f].second == 0) continue;
    Table second_level(dict, &reader, tables[f].first, tables[f].second, kSecondEntrySize);
    std::vector<const uint8_t*> found = second_level.FindFirst(seconds, SecondKey());
    for (size_t s = 0; s < seconds.size(); ++s) {
      if (found[s]) entries[order[begin + s]] = PairEntry{BigEndian32(found[s] + 1), found[s][7], false};
    }
  }
  return entries;
}

uint64_t WordLists::SkipSeparators(uint64_t pos) {
  for (;;) {
    uint8_t c = Byte(pos);
    if (c != kWordEnd && c != kIgnored) return pos;
    ++pos;
  }
}

uint32_t WordLists::Add(uint64_t offset) {
  uint32_t head = kEnd;
  uint32_t last = kEnd;  // the node the next one is linked to (kEnd: none yet)
  auto link = [&](uint32_t node) { (last == kEnd ? head : nodes_[last].next) = node; };
  char word[kMaxWordBytes + 1];
  for (uint64_t pos = SkipSeparators(offset);;) {
    if (Byte(pos) == 0) return head;  // the list ends between words
    uint32_t known = node_at_.Find(pos + 1);
    if (known != FlatMap::kAbsent) {
      link(known);
      return head;
    }
    uint32_t node = static_cast<uint32_t>(nodes_.size());
    node_at_.Insert(pos + 1, node);
    nodes_.push_back(Node{kNoWord, kEnd});
    link(node);
    size_t len = 0;
    for (;; ++pos) {
      uint8_t c = Byte(pos);
      if (c == kIgnored) continue;
      if (c == 0 || c == kWordEnd) break;
      word[len++] = static_cast<char>(c);
      if (len > kMaxWordBytes) break;
    }
    if (Byte(pos) != kWordEnd || len > kMaxWordBytes) return head;  // no word: the list ends
    nodes_[node].word = words_->Intern(word, len);
    last = node;
    pos = SkipSeparators(pos + 1);
  }
}

}  // namespace halvok5
