// SPDX-License-Identifier: MIT
// The scan runs in two passes. The first walks the text once, fills the lists
// of characters and of pair words, and records, in order of discovery, the word
// lists the pairs open. The second parses those lists, learns which of their
// words occur in the text with one more walk over the text, and then replays the
// lists in order against the list of words found.
//
// A pair met again needs no work: its character and its pair entry are already
// in their lists, and every word of its list that occurs in the text was added
// to the words found when the list was first read (a word not added then either
// does not occur in the text or already occurred in the words found, which only
// grow). The same holds for a list that two pairs share, so each list offset is
// read once.
#include "segmenter.h"

#include <cstring>
#include <vector>

#include "dictionary_tables.h"
#include "item_list.h"
#include "word_index.h"

namespace halvok5 {
namespace {

// One read of the whole file costs about as much as a thousand reads of single
// tables (a pread is a system call; copying from the page cache is fast), and a
// call reads a table or a list for most pairs of a short text. Dictionaries up
// to kWholeFileAlways are always read whole; larger ones when the text is long
// enough to need a good part of them.
constexpr uint64_t kWholeFileAlways = 16u << 20;
constexpr uint64_t kWholeFileBytesPerTextByte = 1024;
constexpr uint64_t kWholeFileLimit = 1u << 30;

bool ReadWholeFile(uint64_t file_size, size_t text_size) {
  if (file_size > kWholeFileLimit) return false;
  return file_size <= kWholeFileAlways || file_size <= text_size * kWholeFileBytesPerTextByte;
}

uint32_t PairAt(const uint8_t* s) {
  return static_cast<uint32_t>(s[0]) << 24 | static_cast<uint32_t>(s[1]) << 16 |
         static_cast<uint32_t>(s[2]) << 8 | s[3];
}

// The lists opened by the text's pairs, in order of discovery, each once.
struct ScanResult {
  std::vector<uint32_t> list_offsets;
};

ScanResult ScanText(const uint8_t* s, size_t n, PairLookup* pairs, bool oneword,
                    ItemList* string1, ItemList* string2) {
  ScanResult result;
  FlatMap lists_seen;
  const char* t = reinterpret_cast<const char*>(s);
  size_t i = 0;
  // s[n] is the text's terminating 0, so every look-ahead below stays inside.
  while (i < n) {
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 >= n) break;  // a lone lead byte ends the text
    uint8_t next = s[i + 2];
    bool last = i + 2 >= n || (next >= 0x80 && i + 3 >= n);
    if (next < 0x80 || last) {
      if (oneword) string1->AppendIfAbsent(t + i);
      if (last) break;
      i += 3;
      continue;
    }
    PairEntry* p = pairs->Find(PairAt(s + i));
    if (!p->visited) {
      p->visited = true;
      if (oneword) string1->AppendIfAbsent(t + i);
      if (p->list != kNotFound) {
        if (p->flag != 0) string2->AppendIfAbsent(t + i);
        uint32_t fresh = static_cast<uint32_t>(result.list_offsets.size());
        if (p->list != kNoWordList && lists_seen.Insert(uint64_t{p->list} + 1, fresh) == fresh)
          result.list_offsets.push_back(p->list);
      }
    }
    i += 2;
  }
  return result;
}

// The words the lists contribute, in order: for each list, its words that occur
// in the text and did not occur in the words found before that list was read.
std::string CollectListWords(const DictFile& dict, const std::vector<uint32_t>& offsets,
                             const uint8_t* text, size_t n) {
  // All lists first, so that the word indexes are sized once.
  ParsedList all;
  std::vector<size_t> list_ends;  // number of words up to the end of each list
  for (uint32_t offset : offsets) {
    ParseWordList(dict, offset, &all);
    list_ends.push_back(all.ends.size());
  }
  WordTable words;
  words.Reserve(all.ends.size());
  std::vector<uint32_t> sequence;  // word ids of all lists, one list after the other
  sequence.reserve(all.ends.size());
  uint32_t start = 0;
  for (uint32_t end : all.ends) {
    sequence.push_back(words.Intern(all.words.data() + start, end - start));
    start = end;
  }
  if (sequence.empty()) return std::string();

  std::vector<bool> in_text = WordsInText(words, text, n);
  FoundList found(words, in_text);
  std::string added;
  size_t k = 0;
  for (size_t end : list_ends) {
    added.clear();
    for (; k < end; ++k) {
      uint32_t id = sequence[k];
      // Words added from this same list are not tested against each other.
      if (in_text[id] && !found.Contains(id)) AppendEntry(&added, words.bytes(id), words.length(id));
    }
    if (!added.empty()) found.Append(added);
  }
  return found.bytes();
}

}  // namespace

std::string Segment(const char* input, size_t len, DictFile& dict, bool oneword, ReadMode mode) {
  const void* nul = std::memchr(input, 0, len);
  if (nul) len = static_cast<size_t>(static_cast<const char*>(nul) - input);
  std::string text(input, len);  // owns the terminating 0 the scan looks ahead to
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.c_str());

  if (mode == ReadMode::kWhole || (mode == ReadMode::kAuto && ReadWholeFile(dict.size(), len)))
    dict.LoadWhole();
  PairLookup pairs(dict, len / 8);
  ItemList string1(2), string2(4);
  ScanResult scan = ScanText(s, len, &pairs, oneword, &string1, &string2);
  std::string string3 = CollectListWords(dict, scan.list_offsets, s, len);

  std::string out;
  out.reserve(string3.size() + string2.bytes().size() + (oneword ? string1.bytes().size() : 0));
  out += string3;
  out += string2.bytes();
  if (oneword) out += string1.bytes();
  return out;
}

}  // namespace halvok5
