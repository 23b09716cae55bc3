// SPDX-License-Identifier: MIT
#include "word_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

// Checks which GBK words the dictionary format can hold, and where the first pair of adjacent
// double-byte characters begins in a word. Both tests run tables of short byte strings through
// CanHold and FirstPairOffset. For a refused word the reason counts as well as the verdict, so the
// order in which CanHold applies its rules is part of what is tested.
TEST(WordRules, CanHoldNamesTheFirstRuleAWordBreaks) {
  // These 40 bytes plus a '|' make 41 and hold no pair, so that case breaks three rules at once
  // and shows that the reserved byte is reported first.
  const std::string twenty(40, 'x');  // filler for length cases
  std::string nineteen_chars;         // 19 double-byte characters: 38 bytes
  // 19 characters of 2 bytes give 38. One ASCII byte more makes 39, which is accepted; another
  // character makes 40, which is refused as too long.
  for (int k = 0; k < 19; ++k) nineteen_chars += kZhong;
  // The second byte of kYi is 7C, the code of '|'. That byte is accepted when the word is exactly
  // two characters, and refused when the word is longer or is that character alone.
  struct Case {
    const char* what;
    std::string gbk;
    bool ok;
    // Compared only for refused words, so accepted rows leave it at {}.
    SkipReason reason;
  } cases[] = {
      {"two characters", kZhong + kGuo, true, {}},
      {"three characters", kZhong + kGuo + kRen, true, {}},
      {"ASCII before the pair", "T" + kXu + kShan, true, {}},
      {"ASCII after the pair", kZhong + kGuo + "2", true, {}},
      {"38 bytes plus one ASCII byte is 39", nineteen_chars + "a", true, {}},
      {"40 bytes", nineteen_chars + kGuo, false, SkipReason::kTooLong},
      {"one character", kZhong, false, SkipReason::kNoPair},
      {"ASCII and one character", "A" + kGuo, false, SkipReason::kNoPair},
      {"characters split by ASCII", kZhong + "a" + kGuo, false, SkipReason::kNoPair},
      {"ASCII only", "AT&T", false, SkipReason::kNoPair},
      {"empty", "", false, SkipReason::kNoPair},
      {"trail byte 0x7C in a listed word", kYi + kZhong + kGuo, false, SkipReason::kReservedByte},
      {"trail byte 0x7C in the list of another pair", kZhong + kGuo + kYi, false,
       SkipReason::kReservedByte},
      {"trail byte 0x7C in a pair word: its flag", kYi + kZhong, true, {}},
      {"trail byte 0x7C alone", kYi, false, SkipReason::kReservedByte},
      {"a '|'", kZhong + kGuo + "|", false, SkipReason::kReservedByte},
      {"a '?'", kZhong + "?" + kGuo + kRen, false, SkipReason::kReservedByte},
      {"a space", kZhong + kGuo + " " + kRen, false, SkipReason::kSpaceOrControl},
      {"a tab", kZhong + kGuo + "\t", false, SkipReason::kSpaceOrControl},
      {"DEL", kZhong + kGuo + "\x7F", false, SkipReason::kSpaceOrControl},
      {"the single byte 0x80", "\x80" + kZhong + kGuo, false, SkipReason::kNotGbk},
      {"a lone lead byte at the end", kZhong + kGuo + "\xD6", false, SkipReason::kNotGbk},
      {"trail byte below 0x40", kZhong + kGuo + "\xD6\x30", false, SkipReason::kNotGbk},
      {"lead byte 0xFF", kZhong + kGuo + "\xFF\xA1", false, SkipReason::kNotGbk},
      // Several faults: the checks go in the order of the enum.
      {"'|' and too long", twenty + "|", false, SkipReason::kReservedByte},
      {"0x80 and '|'", "\x80|" + kZhong + kGuo, false, SkipReason::kNotGbk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No row expects kBadInput, so a refusal that left the reason unset would show up as a
    // mismatch.
    SkipReason reason = SkipReason::kBadInput;
    EXPECT_EQ(CanHold(c.gbk, &reason), c.ok);
    if (!c.ok) {
      EXPECT_EQ(reason, c.reason) << SkipReasonLabel(reason);
    }
  }
}

// The scan must step over whole characters and report a byte offset. In the case "after a lone
// character" the bytes are D6 D0 61 B9 FA C8 CB: the first character is followed by 'a', so the
// pair starts at 3.
TEST(WordRules, FirstPairIsFoundAsTheTextScanReads) {
  struct Case {
    const char* what;
    std::string gbk;
    // The case "trail bytes are not leads" holds B9 FA 61 C8 CB. Stepping by single bytes would
    // read FA 61 and C8 CB as a pair at offset 1, whereas reading whole characters finds none.
    size_t offset;
  } cases[] = {
      {"at the start", kZhong + kGuo + kRen, 0},
      {"after ASCII", "T" + kXu + kShan, 1},
      {"after a lone character", kZhong + "a" + kGuo + kRen, 3},
      {"no pair", kZhong + "a" + kGuo, kNoPairOffset},
      // The trail byte FA of the first character does not start one.
      {"trail bytes are not leads", kGuo + "a" + kRen, kNoPairOffset},
      {"cut pair", kZhong + "\xB9", kNoPairOffset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstPairOffset(c.gbk), c.offset);
  }
  // A pair word is two double-byte characters and nothing else. "ab" plus one character also has
  // four bytes, so the length alone does not decide.
  EXPECT_TRUE(IsPairWord(kZhong + kGuo));
  EXPECT_FALSE(IsPairWord(kZhong + kGuo + "a"));
  EXPECT_FALSE(IsPairWord("ab" + kGuo));
}

}  // namespace
}  // namespace halvok5
