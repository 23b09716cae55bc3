// SPDX-License-Identifier: MIT
#include "reference_segmenter.h"

#include <sys/stat.h>

#include <cstring>

namespace halvok5 {
namespace reference {
namespace {

// Reading past the end is not an error here: end of file counts as the byte 0xFF, so a four-byte
// number read wholly past the end comes out as 0xFFFFFFFF.
int ReadByte(const Stream& s) {
  int c = std::fgetc(s.fp);
  return c == EOF ? 0xFF : c;
}

void SeekTo(const Stream& s, uint64_t pos) {
  // Positions past the end simply read as EOF; files here are below 2 GiB.
  if (pos > s.size) pos = s.size;
  fseeko(s.fp, static_cast<off_t>(pos), SEEK_SET);
}

bool Contains(const std::string& hay, const std::string& needle) {
  return hay.find(needle) != std::string::npos;
}

// The test is a byte search over the whole list, not a comparison of entries. An item also counts
// as present when it is only part of a longer entry, so "AB" is not added to " ABCD".
void AppendIfAbsent(WordList* list, const std::string& item) {
  if (!Contains(*list, item)) AppendEntry(list, item.data(), item.size());
}

}  // namespace

bool OpenStream(const char* path, Stream* s) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  s->fp = std::fopen(path, "rb");
  if (!s->fp) return false;
  s->size = static_cast<uint64_t>(st.st_size);
  return true;
}

void CloseStream(Stream* s) {
  if (s->fp) std::fclose(s->fp);
  s->fp = nullptr;
}

// Numbers are stored high byte first: the bytes 01 02 give 1 * 256 + 2 = 258. The result has 32
// bits, so a length above 4 would keep only the last four bytes.
uint32_t getValue(const Stream& s, uint64_t start, int length) {
  SeekTo(s, start);
  if (length <= 0) return 0;
  uint32_t value = 0;
  for (int k = 0; k < length; ++k) value = value * 256u + static_cast<uint32_t>(ReadByte(s));
  return value;
}

// Scans the eight-byte entries that start at offset 11, and the first match wins. In an entry,
// byte 0 and byte 5 hold the two bytes of the character, bytes 1 to 4 the table address and bytes
// 6 and 7 the entry count. Entry 2, for example, starts at 11 + 8 * 2 = 27.
word1_struct getword1(const Stream& s, uint32_t word_total, const unsigned char* word) {
  word1_struct none = {kNotFound, -1};
  if (word_total == 0) return none;
  for (uint64_t k = 0; k < word_total; ++k) {
    uint64_t p = 11 + 8 * k;
    if (p >= s.size) break;  // every later entry reads 0xFF only
    SeekTo(s, p);
    if (ReadByte(s) != word[0]) continue;
    SeekTo(s, p + 5);
    if (ReadByte(s) != word[1]) continue;
    word1_struct r;
    r.addr = getValue(s, p + 1, 4);
    r.num = static_cast<int32_t>(getValue(s, p + 6, 2));
    return r;
  }
  return none;
}

// word2 points at all four bytes of the pair, and only the second character, bytes 2 and 3, is
// compared here. The count of -1 that getword1 gives for an absent character ends the call before
// its address is used.
word2_struct getword2(const Stream& s, uint32_t addr, int32_t num, const unsigned char* word2) {
  word2_struct none = {kNotFound, kNoFlag};
  if (num <= 0) return none;
  for (int64_t j = 0; j < num; ++j) {
    uint64_t q = static_cast<uint64_t>(addr) + 9 * static_cast<uint64_t>(j);
    if (q >= s.size) break;
    SeekTo(s, q + 6);
    if (ReadByte(s) != word2[2]) continue;
    // Bytes 6, 7 and 8 of the nine-byte entry are read in sequence after one seek, so the flag has
    // to be taken before the last character byte can be compared.
    int flag = ReadByte(s);
    if (ReadByte(s) != word2[3]) continue;
    word2_struct r;
    r.addr = getValue(s, q + 1, 4);
    r.word2 = static_cast<uint8_t>(flag);
    return r;
  }
  return none;
}

WordList getword3(const Stream& s, uint32_t addr, const std::string& text,
                  const WordList& string3) {
  WordList a;
  std::string b;
  SeekTo(s, addr);
  uint64_t pos = addr;
  for (;;) {
    int c = pos < s.size ? ReadByte(s) : 0xFF;
    ++pos;
    if (c == kIgnored) continue;
    if (c == 0) return a;
    if (c == kWordEnd) {
      // Only lists gathered earlier, in string3, are checked for repeats; a word that occurs twice
      // within this one list is appended twice.
      if (!b.empty() && Contains(text, b) && !Contains(string3, b))
        AppendEntry(&a, b.data(), b.size());
      b.clear();
      continue;
    }
    b.push_back(static_cast<char>(c));
    // An entry that grows too long ends the whole list: it is dropped, and the words already
    // accepted are returned.
    if (b.size() > kMaxWordBytes) return a;
  }
}

std::string Segment(const std::string& input, const Stream& s, bool oneword) {
  std::string text = input.substr(0, std::strlen(input.c_str()));
  const unsigned char* str = reinterpret_cast<const unsigned char*>(text.c_str());
  WordList string1, string2, string3;
  uint32_t word_total = getValue(s, 7, 4);
  size_t i = 0;
  for (;;) {
    unsigned char c = str[i];
    if (c == 0) break;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // With this byte known to be nonzero, reading str[i + 2] reaches at most the terminating 0 of
    // text.
    if (str[i + 1] == 0) break;  // a lone lead byte is not a character
    unsigned char n = str[i + 2];
    std::string tmp1(text, i, 2);
    if (n >= 0x80) {
      if (str[i + 3] == 0) {  // the next "character" is a lone lead byte: this one is the last
        if (oneword) AppendIfAbsent(&string1, tmp1);
        break;
      }
      std::string tmp2(text, i, 4);
      const unsigned char* t2 = reinterpret_cast<const unsigned char*>(tmp2.data());
      word1_struct w1 = getword1(s, word_total, t2);
      word2_struct w2 = getword2(s, w1.addr, w1.num, t2);
      if (oneword) AppendIfAbsent(&string1, tmp1);
      if (w2.addr != kNotFound) {
        if (w2.word2 != 0) AppendIfAbsent(&string2, tmp2);
        if (w2.addr != kNoWordList) string3 += getword3(s, w2.addr, text, string3);
      }
      // Moves on by one character, not by the pair, so neighbouring pairs overlap: ABC is looked
      // up as AB, then BC.
      i += 2;
    } else {
      if (oneword) AppendIfAbsent(&string1, tmp1);
      if (n == 0) break;
      // Steps over the character and the ASCII byte after it, which cannot form a pair.
      i += 3;
    }
  }
  return oneword ? string3 + string2 + string1 : string3 + string2;
}

bool SegmentFile(const std::string& text, const char* path, bool oneword, std::string* out) {
  Stream s;
  if (!OpenStream(path, &s)) return false;
  *out = Segment(text, s, oneword);
  CloseStream(&s);
  return true;
}

}  // namespace reference
}  // namespace halvok5
