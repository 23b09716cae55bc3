// SPDX-License-Identifier: MIT
#include "word_rules.h"

#include "halvok5_types.h"

namespace halvok5 {

// Decides whether a GBK word fits the dictionary format and supplies the texts for a refusal.
// CanHold makes its checks in the order of SkipReason and stops at the first failure, so the
// checks after the first can rely on the high bytes forming whole GBK codes. FirstPairOffset does
// the search for adjacent characters behind both IsPairWord and the last check. No state is kept
// between calls.
const char* SkipReasonLabel(SkipReason reason) {
  switch (reason) {
    case SkipReason::kBadInput:
      return "bad input encoding";
    case SkipReason::kNotGbk:
      return "not in GBK";
    case SkipReason::kReservedByte:
      return "byte 0x7C or 0x3F";
    case SkipReason::kSpaceOrControl:
      return "space or control byte";
    case SkipReason::kTooLong:
      return "over 39 bytes";
    case SkipReason::kNoPair:
      return "no pair";
  }
  return "?";
}

const char* SkipReasonText(SkipReason reason) {
  switch (reason) {
    case SkipReason::kBadInput:
      return "the line is not valid text in the input encoding";
    case SkipReason::kNotGbk:
      return "a character has no two-byte GBK code";
    case SkipReason::kReservedByte:
      return "its GBK bytes hold 0x7C or 0x3F, which the reader takes for a word end or drops";
    case SkipReason::kSpaceOrControl:
      return "a space or control byte would break the space-separated result";
    case SkipReason::kTooLong:
      return "more than 39 GBK bytes: the reader stops the list at such a word";
    case SkipReason::kNoPair:
      return "no two adjacent double-byte characters, so no lookup ever reaches it";
  }
  return "?";
}

bool IsGbkCode(uint8_t lead, uint8_t trail) {
  return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

size_t FirstPairOffset(std::string_view gbk) {
  const size_t n = gbk.size();
  size_t i = 0;
  while (i < n) {
    if (static_cast<uint8_t>(gbk[i]) < 0x80) {
      ++i;
      continue;
    }
    // Two characters need four bytes, hence i + 3: for "T" plus two characters, i is 1 and n is 5,
    // so 1 is returned. When a single-byte character follows instead, the step below passes over
    // the whole double-byte character, so its trail byte is not read as a lead.
    if (i + 3 < n && static_cast<uint8_t>(gbk[i + 2]) >= 0x80) return i;
    i += 2;
  }
  return kNoPairOffset;
}

// The size alone is not enough: two letters and one double-byte character also make four bytes.
bool IsPairWord(std::string_view gbk) { return gbk.size() == 4 && FirstPairOffset(gbk) == 0; }

bool CanHold(std::string_view gbk, SkipReason* reason) {
  const size_t n = gbk.size();
  for (size_t i = 0; i < n;) {
    uint8_t c = static_cast<uint8_t>(gbk[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 >= n || !IsGbkCode(c, static_cast<uint8_t>(gbk[i + 1]))) {
      *reason = SkipReason::kNotGbk;
      return false;
    }
    i += 2;
  }
  // A word of two characters lives in its pair's flag, never in a list, so a
  // trail byte 0x7C there splits nothing (0x3F is no GBK byte of a character).
  if (!IsPairWord(gbk)) {
    for (char ch : gbk) {
      uint8_t c = static_cast<uint8_t>(ch);
      if (c == kWordEnd || c == kIgnored) {
        *reason = SkipReason::kReservedByte;
        return false;
      }
    }
  }
  for (char ch : gbk) {
    uint8_t c = static_cast<uint8_t>(ch);
    // Trail bytes are 0x40 or above, so every byte found here is a character.
    if (c <= kSeparator || c == 0x7F) {
      *reason = SkipReason::kSpaceOrControl;
      return false;
    }
  }
  if (n > kMaxWordBytes) {
    *reason = SkipReason::kTooLong;
    return false;
  }
  // An empty word passes the checks above and is refused here.
  if (FirstPairOffset(gbk) == kNoPairOffset) {
    *reason = SkipReason::kNoPair;
    return false;
  }
  return true;
}

}  // namespace halvok5
