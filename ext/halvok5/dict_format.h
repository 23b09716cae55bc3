// SPDX-License-Identifier: MIT
// The dictionary file's byte layout in one place: entry sizes, field offsets,
// and the encoding of its integers and entries (big-endian throughout). The
// reader, the writer, the tool's walker, the fuzzers and the tests all go
// through these; dictionary.h describes the layout in prose.
#ifndef HALVOK5_DICT_FORMAT_H_
#define HALVOK5_DICT_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvok5 {

// Offset of word_total (4 bytes) and of the first-level table.
constexpr uint64_t kWordTotalOffset = 7;
constexpr uint64_t kFirstTableOffset = 11;
constexpr uint64_t kFirstEntrySize = 8;
constexpr uint64_t kSecondEntrySize = 9;

inline uint32_t DecodeBig32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
inline uint16_t DecodeBig16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline void PutBig32(std::string* out, uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 8), static_cast<char>(v)};
  out->append(b, 4);
}
inline void PutBig16(std::string* out, uint32_t v) {
  const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
  out->append(b, 2);
}

// Overwrites the big-endian value at out[at..at+4) (bytes past the end of
// out are left out), as tests and fuzzers damage a written file in place.
inline void SetBig32(std::string* out, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4 && at + k < out->size(); ++k)
    (*out)[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Offsets of the fields inside an entry.
constexpr size_t kFirstAddrAt = 1;   // first-level: addr, 4 bytes
constexpr size_t kFirstNumAt = 6;    // first-level: num, 2 bytes
constexpr size_t kSecondListAt = 1;  // second-level: word-list offset, 4 bytes

// First-level entry: +0 lead byte, +1 addr (4), +5 trail byte, +6 num (2).
struct FirstEntry {
  static constexpr size_t kEncodedLength = kFirstEntrySize;
  uint16_t ch = 0;    // the first character, lead << 8 | trail
  uint32_t addr = 0;  // offset of its second-level table
  uint16_t num = 0;   // entries in that table

  static uint16_t KeyOf(const uint8_t* e) { return static_cast<uint16_t>(e[0] << 8 | e[5]); }
  static FirstEntry DecodeFrom(const uint8_t* e) {
    return {KeyOf(e), DecodeBig32(e + 1), DecodeBig16(e + 6)};
  }
  void EncodeTo(std::string* out) const {
    out->push_back(static_cast<char>(ch >> 8));
    PutBig32(out, addr);
    out->push_back(static_cast<char>(ch & 0xFF));
    PutBig16(out, num);
  }
};

// Second-level entry: +0 unused, +1 word-list offset (4; 1 = no list),
// +5 unused, +6 lead byte, +7 word flag, +8 trail byte.
struct SecondEntry {
  static constexpr size_t kEncodedLength = kSecondEntrySize;
  uint16_t ch = 0;    // the second character, lead << 8 | trail
  uint32_t list = 0;  // word-list offset
  uint8_t flag = 0;   // nonzero: the pair is a word

  static uint16_t KeyOf(const uint8_t* e) { return static_cast<uint16_t>(e[6] << 8 | e[8]); }
  static SecondEntry DecodeFrom(const uint8_t* e) { return {KeyOf(e), DecodeBig32(e + 1), e[7]}; }
  // unused: the bytes written at offsets 0 and 5, which readers ignore.
  void EncodeTo(std::string* out, char unused = 0) const {
    out->push_back(unused);
    PutBig32(out, list);
    out->push_back(unused);
    out->push_back(static_cast<char>(ch >> 8));
    out->push_back(static_cast<char>(flag));
    out->push_back(static_cast<char>(ch & 0xFF));
  }
};

}  // namespace halvok5

#endif  // HALVOK5_DICT_FORMAT_H_
