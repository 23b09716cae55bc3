// SPDX-License-Identifier: MIT
#include "gbk_codec.h"

#include <gtest/gtest.h>

#include <string>

#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

// Checks the codec's conversions between UTF-8 and GBK, then the helpers that print bytes and find
// malformed UTF-8. Inputs are written as byte escapes, with expected results as bytes, offsets or
// printed text. A refused conversion is checked for its status and for the byte offset of the
// character at fault, and ToGbk must also leave its output empty.
TEST(GbkCodec, ConvertsUtf8ToGbkAndNamesTheCharacterAtFault) {
  GbkCodec codec;
  ASSERT_TRUE(codec.ok());
  struct Case {
    const char* what;
    std::string utf8;
    GbkCodec::Status status;
    std::string gbk;
    size_t bad_at;
  } cases[] = {
      {"two characters", "\xE4\xB8\xAD\xE5\x9B\xBD", GbkCodec::Status::kOk, kZhong + kGuo, 0},
      {"ASCII stays", "T-shirt", GbkCodec::Status::kOk, "T-shirt", 0},
      {"traditional yi", "\xE5\x84\x84", GbkCodec::Status::kOk, kYi, 0},
      // An emoji after one character: GBK has no code for it.
      {"no GBK code", "\xE4\xB8\xAD\xF0\x9F\x99\x82", GbkCodec::Status::kUnmappable, "", 3},
      {"cut UTF-8", "\xE4\xB8\xAD\xE5\x9B", GbkCodec::Status::kBadInput, "", 3},
      {"overlong zero", "a\xC0\x80", GbkCodec::Status::kBadInput, "", 1},
      {"surrogate", "\xED\xA0\x80", GbkCodec::Status::kBadInput, "", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", GbkCodec::Status::kBadInput, "", 0},
      {"Latin-1 byte", "caf\xE9", GbkCodec::Status::kBadInput, "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both start with values that no case expects, so a refusal passes only if ToGbk itself
    // emptied the string and set the offset.
    std::string out = "stale";
    size_t bad = 999;
    EXPECT_EQ(codec.ToGbk(c.utf8, &out, &bad), c.status);
    if (c.status == GbkCodec::Status::kOk) {
      EXPECT_EQ(out, c.gbk);
    } else {
      // Offsets count bytes of the UTF-8 input: in "no GBK code" the first character takes bytes 0
      // to 2, so the emoji is reported at 3.
      EXPECT_EQ(bad, c.bad_at);
      EXPECT_EQ(out, "");
    }
  }
}

TEST(GbkCodec, GbkToUtf8RefusesWhatIsNoGbkCharacter) {
  GbkCodec codec;
  std::string out;
  EXPECT_EQ(codec.ToUtf8(kZhong + "a" + kGuo, &out), GbkCodec::Status::kOk);
  // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(out,
            "\xE4\xB8\xAD"
            "a"
            "\xE5\x9B\xBD");
  size_t bad = 0;
  EXPECT_EQ(codec.ToUtf8(kZhong + "\xD6", &out, &bad),
            GbkCodec::Status::kBadInput);  // cut character
  // The whole character takes bytes 0 and 1, so the lone lead byte is at 2.
  EXPECT_EQ(bad, 2u);
  EXPECT_EQ(codec.ToUtf8("\xFF\xFF", &out, &bad), GbkCodec::Status::kBadInput);
  EXPECT_EQ(bad, 0u);
  // The C library's GBK takes the single byte 0x80 for the euro sign; the
  // format's own check (CanHold) refuses it.
  EXPECT_EQ(codec.ToUtf8("\x80", &out), GbkCodec::Status::kOk);
  EXPECT_EQ(out, "\xE2\x82\xAC");
}

TEST(GbkCodec, ShowBytesKeepsGoodUtf8AndEscapesTheRest) {
  EXPECT_EQ(ShowBytes("\xE4\xB8\xAD"
                      "a"),
            "\xE4\xB8\xAD"
            "a");
  // The explicit length 4 keeps the final zero byte, at which a plain C string would end.
  EXPECT_EQ(ShowBytes(std::string("a\x01\xFF\x00", 4)), "a\\x01\\xFF\\x00");
  EXPECT_EQ(ShowBytes(kZhong), "\\xD6\\xD0");
  EXPECT_EQ(HexBytes(kZhong + "a"), "D6 D0 61");
  // E4 announces three bytes and only two follow "ok", so the bad sequence starts at 2.
  EXPECT_EQ(FindBadUtf8("ok\xE4\xB8"), 2u);
  EXPECT_EQ(FindBadUtf8("ok"), std::string::npos);
}

}  // namespace
}  // namespace halvok5
