// SPDX-License-Identifier: MIT
// The text conversions the module makes itself: UTF-8 checks and decoding,
// GBK to code points and back through the tables of gbk_table.h (the C
// library's GBK), with no iconv and no PHP.
#ifndef HALVOK5_TEXT_CODEC_H_
#define HALVOK5_TEXT_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
namespace halvok5 {

// Stands for a byte sequence that is no character (GBK text decoding).
constexpr uint32_t kReplacementChar = 0xFFFD;

// Code point of the double-byte GBK character lead, trail; 0 when GBK has none.
uint32_t GbkToUnicode(uint8_t lead, uint8_t trail);

// The double-byte GBK code (lead << 8 | trail) of a code point; 0 when GBK
// has none (ASCII, U+20AC, which the C library writes as 0x80, and every
// character outside GBK).
uint16_t UnicodeToGbk(uint32_t cp);

// Offset of the first byte of s that does not begin a well-formed UTF-8
// character (overlong forms, surrogates and code points past U+10FFFF are
// refused), or npos when all of s is well-formed.
size_t FindInvalidUtf8(std::string_view s);

// Length of the well-formed UTF-8 character at s[i] (its code point in *cp),
// 0 when none starts there. REQUIRES: i < s.size().
size_t Utf8CharAt(std::string_view s, size_t i, uint32_t* cp);

// The bytes of s that are not continuation bytes (10xxxxxx): the characters
// of well-formed UTF-8, and at least those that decoding any prefix of s
// up to its first fault gives.
size_t Utf8CharCount(std::string_view s);

// Appends the UTF-8 form of cp (REQUIRES: cp <= 0x10FFFF, no surrogate).
void AppendUtf8(uint32_t cp, std::string* out);

// A text as a sequence of characters. For character i: its code point cp[i],
// its UTF-8 bytes utf8[Utf8At(i), Utf8At(i + 1)) and its bytes in the
// caller's text [Src(i), Src(i + 1)). at and src hold one entry a character
// (src is empty when the caller's text is the UTF-8, whose offsets are at's),
// so that a text of 2^k characters takes arrays of 2^k entries; the ends are
// the texts' sizes. Offsets are 32-bit: see kMaxDecodedUtf8Bytes and
// kMaxDecodedGbkBytes.
struct CharText {
  std::string_view utf8;
  std::string utf8_copy;  // holds utf8 when the caller's text is not UTF-8
  Vec<uint32_t> cp;
  Vec<uint32_t> at;
  Vec<uint32_t> src;
  uint32_t src_size = 0;  // bytes of the caller's text the characters take
  size_t size() const { return cp.size(); }
  // REQUIRES: i <= size().
  uint32_t Utf8At(size_t i) const {
    return i < at.size() ? at[i] : static_cast<uint32_t>(utf8.size());
  }
  uint32_t Src(size_t i) const {
    if (i >= cp.size()) return src_size;
    return src.empty() ? at[i] : src[i];
  }
};

// The longest texts DecodeUtf8 and DecodeGbk take: every offset of the
// UTF-8 (up to three bytes for each GBK byte) fits in 32 bits.
constexpr size_t kMaxDecodedUtf8Bytes = 0xFFFFFFFFu;
constexpr size_t kMaxDecodedGbkBytes = 0xFFFFFFFFu / 3;

// Splits well-formed UTF-8 into characters (REQUIRES: FindInvalidUtf8 gave
// npos, text.size() <= kMaxDecodedUtf8Bytes). May throw std::bad_alloc.
void DecodeUtf8(std::string_view text, CharText* out);

// DecodeUtf8 and FindInvalidUtf8 in one pass: decodes text (REQUIRES:
// text.size() <= kMaxDecodedUtf8Bytes) into *out and returns npos when it is
// well-formed, else returns what FindInvalidUtf8 gives (*out then holds the
// characters before it). May throw std::bad_alloc.
size_t DecodeCheckedUtf8(std::string_view text, CharText* out);

// Splits GBK into characters: ASCII bytes, 0x80 as U+20AC, double-byte codes;
// any other byte (a lead byte without a valid trail, 0xFF, a code GBK leaves
// unmapped) is one character of its own, U+FFFD. REQUIRES: text.size() <=
// kMaxDecodedGbkBytes. May throw std::bad_alloc.
void DecodeGbk(std::string_view text, CharText* out);

// GBK bytes to UTF-8 as DecodeGbk reads them (a byte that is no character
// becomes U+FFFD).
std::string GbkToUtf8(std::string_view gbk);

// UTF-8 to GBK for the text scan. REQUIRES: well-formed UTF-8. Every
// character without a double-byte GBK code (U+20AC included) becomes the
// byte '?', which ends a pair as an ASCII byte does and is never part of a
// word the scan reports (word lists drop '?').
std::string Utf8ToGbkForScan(std::string_view utf8);

}  // namespace halvok5

#endif  // HALVOK5_TEXT_CODEC_H_
