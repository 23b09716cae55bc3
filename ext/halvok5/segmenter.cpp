// SPDX-License-Identifier: MIT
#include "segmenter.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace halvok5 {
namespace {

bool Occurs(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

void AppendIfAbsent(WordList* list, const char* item, size_t n) {
  if (!Occurs(*list, std::string(item, n))) AppendEntry(list, item, n);
}

struct PairInfo {
  uint32_t list;  // word-list offset; kNotFound: the pair is not in the dictionary
  uint8_t flag;
  bool visited;
};

class Tables {
 public:
  explicit Tables(DictFile& dict) : dict_(dict), first_index_(65536, -1) {
    uint32_t word_total = dict.getValue(kWordTotalOffset, 4);
    uint64_t n = EntriesInFile(kFirstTableOffset, word_total, kFirstEntrySize, dict.size());
    first_.resize(n * kFirstEntrySize);
    dict.Read(kFirstTableOffset, first_.size(), first_.data());
    for (uint64_t k = 0; k < n; ++k) {
      const uint8_t* e = &first_[k * kFirstEntrySize];
      uint16_t ch = static_cast<uint16_t>(e[0] << 8 | e[5]);
      if (first_index_[ch] < 0) first_index_[ch] = static_cast<int32_t>(k);
    }
  }

  PairInfo& Find(uint32_t pair) {
    auto it = pairs_.find(pair);
    if (it != pairs_.end()) return it->second;
    LoadSecond(static_cast<uint16_t>(pair >> 16));
    return pairs_.emplace(pair, PairInfo{kNotFound, kNoFlag, false}).first->second;
  }

 private:
  void LoadSecond(uint16_t ch) {
    int32_t k = first_index_[ch];
    if (k < 0) return;
    first_index_[ch] = -1;  // loaded: later pairs of this character are all in pairs_
    const uint8_t* e = &first_[static_cast<uint64_t>(k) * kFirstEntrySize];
    uint64_t addr = static_cast<uint64_t>(e[1]) << 24 | e[2] << 16 | e[3] << 8 | e[4];
    uint64_t num = static_cast<uint64_t>(e[6]) << 8 | e[7];
    uint64_t n = EntriesInFile(addr, num, kSecondEntrySize, dict_.size());
    std::vector<uint8_t> t(n * kSecondEntrySize);
    dict_.Read(addr, t.size(), t.data());
    uint32_t base = static_cast<uint32_t>(ch) << 16;
    for (uint64_t j = 0; j < n; ++j) {
      const uint8_t* s = &t[j * kSecondEntrySize];
      uint32_t list = static_cast<uint32_t>(s[1]) << 24 | s[2] << 16 | s[3] << 8 | s[4];
      uint32_t key = base | static_cast<uint32_t>(s[6]) << 8 | s[8];
      pairs_.emplace(key, PairInfo{list, s[7], false});  // first entry wins
    }
  }

  DictFile& dict_;
  std::vector<uint8_t> first_;
  std::vector<int32_t> first_index_;
  std::unordered_map<uint32_t, PairInfo> pairs_;
};

// The words of the list at offset that occur in text and not in string3.
WordList ReadList(const DictFile& dict, uint64_t offset, const std::string& text,
                  const WordList& string3) {
  WordList a;
  std::string b;
  uint8_t chunk[256];
  for (;;) {
    dict.Read(offset, sizeof chunk, chunk);
    offset += sizeof chunk;
    for (uint8_t c : chunk) {
      if (c == kIgnored) continue;
      if (c == 0) return a;
      if (c == kWordEnd) {
        if (!b.empty() && Occurs(text, b) && !Occurs(string3, b)) AppendEntry(&a, b.data(), b.size());
        b.clear();
        continue;
      }
      b.push_back(static_cast<char>(c));
      if (b.size() > kMaxWordBytes) return a;
    }
  }
}

}  // namespace

std::string Segment(const char* input, size_t len, DictFile& dict, bool oneword) {
  const void* nul = std::memchr(input, 0, len);
  if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - input);
  std::string text(input, len);
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.c_str());

  Tables tables(dict);
  std::unordered_set<uint32_t> lists_read;
  WordList string1, string2, string3;
  const char* t = text.c_str();
  size_t i = 0;
  while (s[i] != 0) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    if (s[i + 1] == 0) break;  // a lone lead byte ends the text
    uint8_t n = s[i + 2];
    bool last = n == 0 || (n >= 0x80 && s[i + 3] == 0);
    if (n < 0x80 || last) {
      if (oneword) AppendIfAbsent(&string1, t + i, 2);
      if (last) break;
      i += 3;
      continue;
    }
    uint32_t pair = static_cast<uint32_t>(s[i]) << 24 | s[i + 1] << 16 | s[i + 2] << 8 | s[i + 3];
    PairInfo& p = tables.Find(pair);
    // A pair met again adds nothing: its character, its pair entry and every
    // word of its list that occurs in the text are already in the lists.
    if (!p.visited) {
      p.visited = true;
      if (oneword) AppendIfAbsent(&string1, t + i, 2);
      if (p.list != kNotFound) {
        if (p.flag != 0) AppendIfAbsent(&string2, t + i, 4);
        // Lists read before (shared by another pair) cannot add anything either.
        if (p.list != kNoWordList && lists_read.insert(p.list).second)
          string3 += ReadList(dict, p.list, text, string3);
      }
    }
    i += 2;
  }
  std::string out;
  out.reserve(string3.size() + string2.size() + string1.size());
  out += string3;
  out += string2;
  if (oneword) out += string1;
  return out;
}

}  // namespace halvok5
