// SPDX-License-Identifier: MIT
#include "structured_case.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dict_format.h"
#include "dict_writer.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

// Reads the input one choice at a time; 0 once it is used up.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
  uint32_t Next16() { return static_cast<uint32_t>(Next()) << 8 | Next(); }
  uint32_t Next32() { return Next16() << 16 | Next16(); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Ordinary characters: "zhong", "guo", "ren", "min", "wo", "shi", "he", "da".
const uint16_t kCommon[] = {0xD6D0, 0xB9FA, 0xC8CB, 0xC3F1, 0xCED2, 0xCAC7, 0xBACD, 0xB4F3};
// Characters whose second byte is special to the format or to the reader:
// '|' (a real GBK character, "yi"), '?', '@', a space, 0x80, 0xFF (matches
// bytes past the end of the file), and 0xFF 0xFF (all past-the-end bytes).
const uint16_t kOdd[] = {0x837C, 0x813F, 0x8140, 0x8120, 0xA180, 0x81FF, 0xFFFF};

uint16_t Char(ByteSource& in) {
  uint8_t b = in.Next();
  if (b < 208) return kCommon[b % 8];
  return kOdd[b % 7];
}

void PutChar(std::string* s, uint16_t c) {
  s->push_back(static_cast<char>(c >> 8));
  s->push_back(static_cast<char>(c & 0xFF));
}

std::string Word(ByteSource& in, const std::string& text) {
  std::string w;
  uint32_t kind = in.Below(16);
  if (kind == 0) return w;  // empty: two '|' in a row
  if (kind == 1) {
    // Exactly 39 bytes (still a word) or 40 to 42 (ends the list).
    size_t len = 39 + in.Below(4);
    while (w.size() + 2 <= len) PutChar(&w, Char(in));
    while (w.size() < len) w.push_back('a');
    return w;
  }
  if (kind == 2) {
    w.push_back(static_cast<char>(in.Below(2) ? 0x83 : 'x'));  // a lone byte as a word
    return w;
  }
  if ((kind == 4 || kind == 5 || kind == 6) && !text.empty()) {
    // A piece of the text of 1 to 41 bytes, at any byte alignment: it occurs
    // (unless it holds a 0, a "|" or is longer than 39 bytes).
    size_t at = in.Next16() % text.size();
    return text.substr(at, 1 + in.Below(41));
  }
  size_t chars = 1 + in.Below(6);
  for (size_t k = 0; k < chars; ++k) PutChar(&w, Char(in));
  if (kind == 3) w.insert(in.Below(static_cast<uint32_t>(w.size() + 1)), 1, '?');
  return w;
}

// Lists stop growing here, so that the reference (which reads a pair's whole
// list at every occurrence of the pair) stays fast.
constexpr size_t kMaxListBytes = 48 * 1024;

void AddWord(ByteSource& in, const std::string& w, std::string* bytes,
             std::vector<std::string>* words) {
  std::string seen;
  for (char ch : w)
    if (ch != '?') seen.push_back(ch);
  if (!seen.empty()) words->push_back(seen);
  if (in.Below(16) == 0) bytes->push_back('?');
  *bytes += w;
}

// One word list's bytes; words go to *words as the text will see them. Words
// may be cut from the text, one by one or in a sweep (every piece of one
// length at a fixed step), so that a few input bytes make lists, and result
// lists, of many kilobytes.
std::string List(ByteSource& in, const std::string& text, size_t* budget,
                 std::vector<std::string>* words) {
  std::string bytes;
  uint32_t n = in.Below(65);
  for (uint32_t k = 0; k < n && bytes.size() < *budget; ++k) {
    if (in.Below(32) == 0 && !text.empty()) {
      size_t len = 2 + in.Below(38), step = 1 + in.Below(8);
      for (size_t at = 0; at + len <= text.size() && bytes.size() < *budget; at += step) {
        AddWord(in, text.substr(at, len), &bytes, words);
        bytes.push_back('|');
      }
      continue;
    }
    AddWord(in, Word(in, text), &bytes, words);
    if (k + 1 < n || in.Below(8) != 0) bytes.push_back('|');  // sometimes no final '|'
  }
  *budget -= std::min(*budget, bytes.size());
  return bytes;
}

uint32_t OddOffset(ByteSource& in, size_t file_size) {
  switch (in.Below(8)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 0xFFFFFFFFu;
    case 3:
      return 0xFFFFFFFFu - in.Below(32);
    case 4:
      return 0x7FFFFFFFu + in.Below(3);
    case 5:
      return static_cast<uint32_t>(file_size) + in.Below(4) - 1;
    case 6:
      return in.Next16();
    default:
      return in.Next32();
  }
}

void Damage(ByteSource& in, const DictModel& model, std::string* d) {
  // Where the writer put each second-level entry (tables follow the first
  // level in first-level order).
  std::vector<size_t> second_at;
  size_t pos = kFirstTableOffset + kFirstEntrySize * model.firsts.size();
  for (const DictFirst& f : model.firsts)
    for (size_t j = 0; j < f.pairs.size(); ++j, pos += kSecondEntrySize) second_at.push_back(pos);

  uint32_t ops = in.Next() < 128 ? 0 : 1 + in.Below(3);
  for (uint32_t k = 0; k < ops; ++k) {
    uint32_t size = static_cast<uint32_t>(d->size());
    switch (in.Below(8)) {
      case 0:
        d->resize(in.Next16() % (size + 1));
        break;
      case 1:
        if (size) (*d)[in.Next16() % size] = static_cast<char>(in.Next());
        break;
      case 2: {
        const uint32_t totals[] = {
            0,           1,          static_cast<uint32_t>(model.firsts.size()) + 1,
            0xFFFF,      0x7FFFFFFF, 0xFFFFFFFF,
            in.Next32(), 0x20000000};
        SetBig32(d, kWordTotalOffset, totals[in.Below(8)]);
        break;
      }
      case 3:
        if (!model.firsts.empty()) {
          size_t at = kFirstTableOffset +
                      kFirstEntrySize * in.Below(static_cast<uint32_t>(model.firsts.size()));
          if (in.Below(2)) {
            SetBig32(d, at + kFirstAddrAt, OddOffset(in, size));
          } else if (at + kFirstNumAt + 1 < d->size()) {
            uint32_t num = in.Below(2) ? 0xFFFF : in.Next16();
            (*d)[at + kFirstNumAt] = static_cast<char>(num >> 8);
            (*d)[at + kFirstNumAt + 1] = static_cast<char>(num & 0xFF);
          }
        }
        break;
      case 4:
        if (!second_at.empty())
          SetBig32(d, second_at[in.Below(static_cast<uint32_t>(second_at.size()))] + kSecondListAt,
                   OddOffset(in, size));
        break;
      case 5: {
        uint32_t n = in.Below(65);
        char fill = static_cast<char>(in.Next());
        for (uint32_t j = 0; j < n; ++j)
          d->push_back(in.Below(2) ? fill : static_cast<char>(in.Next()));
        break;
      }
      case 6:
        d->resize(in.Below(size < 11 ? size + 1 : 12));
        break;  // cut inside the header
      default:
        if (size) d->resize(size - 1);  // the last list loses its 0 and runs into the end
        break;
    }
  }
}

std::string Text(ByteSource& in, const std::vector<std::string>& words) {
  std::string t;
  uint32_t units = in.Next16() % 600;
  for (uint32_t k = 0; k < units; ++k) {
    uint8_t kind = in.Next();
    if (kind < 110) {
      PutChar(&t, Char(in));
    } else if (kind < 170) {
      if (!words.empty()) t += words[in.Next16() % words.size()];
    } else if (kind < 205) {
      static const char kAscii[] = " a1|?\n";
      t.push_back(kAscii[in.Below(6)]);
    } else if (kind < 225) {
      static const uint8_t kTrail[] = {0x20, 0x3F, 0x7C, 0x80, 0xFF, 0x40, 0x0A};
      t.push_back(static_cast<char>(0x81 + in.Below(0x7E)));
      t.push_back(static_cast<char>(kTrail[in.Below(7)]));
    } else if (kind < 228) {
      // Rare: the text ends here for the segmenter, and the rest only tests
      // that nothing after it is read.
      t.push_back(in.Below(16) == 0 ? '\0' : 'b');
    } else {
      t.push_back(static_cast<char>(in.Next() | 0x80));  // a lead byte with any byte after it
    }
  }
  if (in.Below(8) == 0)
    t.push_back(static_cast<char>(0x80 | in.Next()));  // a lone lead byte at the end
  return t;
}

}  // namespace

bool BuildStructuredCase(const uint8_t* data, size_t size, FuzzCase* out) {
  if (size > kMaxStructuredInput) return false;
  ByteSource in(data, size);
  FuzzCase c;
  uint8_t flags = in.Next();
  c.oneword = (flags & 1) != 0;
  c.via_file = (flags & 0x0E) == 0x0E;

  // First a text of the alphabet, then lists that may cut words from it, then
  // more text that splices in the lists' words.
  std::vector<std::string> words;
  c.text = Text(in, words);
  DictModel model;
  size_t budget = kMaxListBytes;
  uint32_t lists = in.Below(9);
  for (uint32_t k = 0; k < lists; ++k) model.lists.push_back(List(in, c.text, &budget, &words));
  uint32_t firsts = in.Below(7);
  for (uint32_t k = 0; k < firsts; ++k) {
    DictFirst f;
    f.first = Char(in);  // repeats give duplicate first-level entries
    uint32_t pairs = in.Below(7);
    for (uint32_t j = 0; j < pairs; ++j) {
      DictPair p;
      p.second = Char(in);
      uint8_t fb = in.Next();
      p.flag = fb < 64 ? 0 : fb < 192 ? 1 : fb;
      uint32_t lk = in.Below(8);
      if (lk >= 2 && lk <= 5 && !model.lists.empty()) {
        p.list = static_cast<int32_t>(in.Below(static_cast<uint32_t>(model.lists.size())));
      } else if (lk == 6) {
        p.raw = true;
        p.raw_offset = OddOffset(in, 0);
      } else if (lk == 7) {
        p.raw = true;
        p.raw_offset = in.Next16();  // anywhere in a small file: inside tables or words
      }
      f.pairs.push_back(p);
    }
    model.firsts.push_back(f);
  }
  c.dict = SerializeDictionary(model);
  // The text comes before the damage, so that a short input gives an intact
  // dictionary (an exhausted input reads 0: no damage).
  c.text += Text(in, words);
  Damage(in, model, &c.dict);
  *out = std::move(c);
  return true;
}

}  // namespace fuzzcheck
}  // namespace halvok5
