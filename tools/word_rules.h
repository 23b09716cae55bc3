// SPDX-License-Identifier: MIT
// What a word must look like, in GBK bytes, for the dictionary format to hold
// it, and where it goes.
//
// The reader splits a word list at every 0x7C byte and drops every 0x3F byte,
// reads at most 39 bytes per word, and the result separates entries by one
// space. The text scan looks words up only through two adjacent double-byte
// characters, so a word needs such a pair: a word of exactly two double-byte
// characters sets the word flag of its pair, a longer one goes into the word
// list of the first pair inside it ("T" + two characters is found through the
// two characters).
#ifndef HALVOK5_WORD_RULES_H_
#define HALVOK5_WORD_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvok5 {

// Why a word was left out of a dictionary, in the order the checks are made.
enum class SkipReason : int {
  kBadInput = 0,    // the line is not valid text in the input encoding
  kNotGbk,          // a character GBK cannot write as two bytes
  kReservedByte,    // a 0x7C or 0x3F byte among the GBK bytes of a listed word
  kSpaceOrControl,  // a space or control byte
  kTooLong,         // more than 39 GBK bytes
  kNoPair,          // no two adjacent double-byte characters
};
constexpr int kSkipReasonCount = 6;

// Short label for summaries ("no pair").
const char* SkipReasonLabel(SkipReason reason);
// One sentence saying why the format cannot hold such a word.
const char* SkipReasonText(SkipReason reason);

constexpr size_t kNoPairOffset = static_cast<size_t>(-1);

// True for a GBK double-byte code: lead 0x81..0xFE, trail 0x40..0xFE but 0x7F.
bool IsGbkCode(uint8_t lead, uint8_t trail);

// Offset of the first of two adjacent double-byte characters in gbk, read the
// way the text scan reads (a byte of 0x80 or above and the byte after it are
// one character), or kNoPairOffset.
size_t FirstPairOffset(std::string_view gbk);

// The pair key (first lead, first trail, second lead, second trail, big-endian)
// of the four bytes at p.
inline uint32_t PairKeyAt(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(u[0]) << 24 | u[1] << 16 | u[2] << 8 | u[3];
}

// True when gbk is exactly two double-byte characters (its pair's word flag).
bool IsPairWord(std::string_view gbk);

// True when the format can hold gbk; otherwise sets *reason (kNotGbk for any
// byte of 0x80 or above that does not start a GBK double-byte code). A word
// of exactly two characters may hold a trail byte 0x7C: it is stored as its
// pair's word flag, not in a list.
bool CanHold(std::string_view gbk, SkipReason* reason);

}  // namespace halvok5

#endif  // HALVOK5_WORD_RULES_H_
