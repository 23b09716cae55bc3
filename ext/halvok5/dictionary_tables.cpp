// SPDX-License-Identifier: MIT
#include "dictionary_tables.h"

#include <algorithm>
#include <cstring>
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

// The bytes of one entry a search found; ok is false when none was.
struct FoundEntry {
  bool ok = false;
  uint8_t bytes[kSecondEntrySize];
};

// A table of fixed-size entries, searched for the first entry (in file order)
// of each of a set of keys. A table in a whole-file copy is searched in place,
// a small one is read in one piece, and a large one (only a damaged file has
// one) is scanned in chunks, so that no call holds more of it than a chunk.
class Table {
 public:
  Table(const DictFile& dict, WindowedReader* reader, uint64_t offset, uint64_t count, size_t entry_size)
      : dict_(dict), offset_(offset), count_(static_cast<size_t>(count)), entry_size_(entry_size) {
    size_t bytes = count_ * entry_size;
    // Every entry begins inside the file, so at most its last bytes lie in the padding.
    if (dict.whole() && offset + bytes <= dict.size() + DictFile::kPadding) {
      bytes_ = dict.data() + offset;
    } else if (bytes <= kChunkBytes) {
      storage_.resize(bytes);
      reader->Read(offset, bytes, storage_.data());
      bytes_ = storage_.data();
    }
  }

  // For each wanted key (sorted, distinct), the first entry in file order with that key.
  template <typename KeyFn>
  std::vector<FoundEntry> FindFirst(const std::vector<uint16_t>& wanted, KeyFn key) const {
    std::vector<FoundEntry> found(wanted.size());
    auto keep = [&](size_t w, const uint8_t* entry) {
      found[w].ok = true;
      std::memcpy(found[w].bytes, entry, entry_size_);
    };
    if (bytes_ && Sorted(key)) {
      // Equal keys stand together, the first in file order first.
      size_t lo = 0;
      for (size_t w = 0; w < wanted.size(); ++w) {
        size_t hi = count_;
        while (lo < hi) {
          size_t mid = lo + (hi - lo) / 2;
          if (key(Entry(mid)) < wanted[w]) lo = mid + 1; else hi = mid;
        }
        if (lo < count_ && key(Entry(lo)) == wanted[w]) keep(w, Entry(lo));
      }
      return found;
    }
    FlatMap index(wanted.size());
    std::vector<uint64_t> maybe(65536 / 64, 0);  // keys wanted, tested before the index
    for (size_t w = 0; w < wanted.size(); ++w) {
      index.Insert(uint32_t{wanted[w]} + 1, static_cast<uint32_t>(w));
      maybe[wanted[w] >> 6] |= uint64_t{1} << (wanted[w] & 63);
    }
    size_t left = wanted.size();
    std::vector<uint8_t> chunk;
    const size_t per_chunk = kChunkBytes / entry_size_;
    for (size_t j = 0; j < count_ && left > 0;) {
      const uint8_t* base = bytes_;  // where entry `first` lies
      size_t first = 0;
      size_t n = count_ - j;
      if (!base) {  // a large table, read a chunk at a time
        // Entries inside a hole of a sparse file are all 0 bytes, and no wanted
        // key has a lead byte below 0x80: skip them unread.
        uint64_t at = offset_ + j * entry_size_;
        uint64_t data = dict_.NextDataAt(at);
        if (data > at) {
          j += static_cast<size_t>((data - at) / entry_size_);
          if ((data - at) / entry_size_ > 0) continue;
        }
        n = count_ - j;
        n = n < per_chunk ? n : per_chunk;
        chunk.resize(n * entry_size_);
        dict_.Read(offset_ + j * entry_size_, chunk.size(), chunk.data());
        base = chunk.data();
        first = j;
      }
      for (size_t end = j + n; j < end && left > 0; ++j) {
        const uint8_t* entry = base + (j - first) * entry_size_;
        uint16_t k = key(entry);
        if (!(maybe[k >> 6] >> (k & 63) & 1)) continue;
        uint32_t w = index.Find(uint32_t{k} + 1);
        if (w != FlatMap::kAbsent && !found[w].ok) {
          keep(w, entry);
          --left;
        }
      }
    }
    return found;
  }

 private:
  static constexpr size_t kChunkBytes = 1u << 20;

  const uint8_t* Entry(size_t j) const { return bytes_ + j * entry_size_; }

  template <typename KeyFn>
  bool Sorted(KeyFn key) const {
    for (size_t j = 1; j < count_; ++j)
      if (key(Entry(j - 1)) > key(Entry(j))) return false;
    return true;
  }

  const DictFile& dict_;
  uint64_t offset_;
  const uint8_t* bytes_ = nullptr;  // the whole table, unless it is scanned in chunks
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
    std::vector<FoundEntry> found = first_level.FindFirst(firsts, FirstKey());
    for (size_t f = 0; f < firsts.size(); ++f) {
      if (!found[f].ok) continue;
      const uint8_t* e = found[f].bytes;
      uint64_t addr = BigEndian32(e + 1);
      uint64_t num = static_cast<uint64_t>(e[6]) << 8 | e[7];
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
    std::vector<FoundEntry> found = second_level.FindFirst(seconds, SecondKey());
    for (size_t s = 0; s < seconds.size(); ++s) {
      const uint8_t* e = found[s].bytes;
      if (found[s].ok) entries[order[begin + s]] = PairEntry{BigEndian32(e + 1), e[7], false};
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
    // Past the end of the file every byte reads 0xFF: such a list ends within
    // one word, and no other list is linked to it.
    bool inside = pos < size_;
    uint32_t known = inside ? node_at_.Find(static_cast<uint32_t>(pos + 1)) : FlatMap::kAbsent;
    if (known != FlatMap::kAbsent) {
      link(known);
      return head;
    }
    uint32_t node = static_cast<uint32_t>(nodes_.size());
    if (inside) node_at_.Insert(static_cast<uint32_t>(pos + 1), node);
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
