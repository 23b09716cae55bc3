// SPDX-License-Identifier: MIT
#include "text_codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

namespace halvok5 {
namespace {

// The C library's answer for bytes in one encoding, as bytes in another;
// empty when it refuses them.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no converter";
  char out[16];
  char* ip = const_cast<char*>(in.data());
  char* op = out;
  size_t il = in.size(), ol = sizeof out;
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
  iconv_close(cd);
  return ok ? std::string(out, static_cast<size_t>(op - out)) : std::string();
}

std::string Utf32(uint32_t cp) {
  return std::string{static_cast<char>(cp >> 24), static_cast<char>(cp >> 16),
                     static_cast<char>(cp >> 8), static_cast<char>(cp)};
}

TEST(GbkTable, EveryDoubleByteCodeDecodesAsTheCLibraryDoes) {
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string want = trail == 0x7F ? std::string() : Iconv("UTF-32BE", "GBK", gbk);
      const uint32_t got = GbkToUnicode(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail));
      ASSERT_EQ(got ? Utf32(got) : std::string(), want) << std::hex << lead << " " << trail;
    }
  }
}

TEST(GbkTable, EveryCodePointEncodesAsTheCLibraryDoes) {
  for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    std::string want = Iconv("GBK", "UTF-32BE", Utf32(cp));
    if (want.size() != 2) want.clear();  // U+20AC is the single byte 0x80: no double-byte code
    const uint16_t got = UnicodeToGbk(cp);
    const std::string mine =
        got ? std::string{static_cast<char>(got >> 8), static_cast<char>(got & 0xFF)}
            : std::string();
    ASSERT_EQ(mine, want) << std::hex << cp;
  }
  EXPECT_EQ(Iconv("GBK", "UTF-32BE", Utf32(0x20AC)), "\x80");
  EXPECT_EQ(UnicodeToGbk(0x20000), 0);
}

TEST(Utf8, InvalidBytesAreFoundWhereTheyStart) {
  const struct {
    std::string bytes;
    size_t bad;
  } cases[] = {
      {"", std::string::npos},
      {"abc", std::string::npos},
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80", std::string::npos},  // a Han character and an emoji
      {"a\x80", 1},                                         // a lone continuation byte
      {"\xC0\xAF", 0},                                      // overlong '/'
      {"\xE0\x80\xAF", 0},                                  // overlong, three bytes
      {"\xED\xA0\x80", 0},                                  // a surrogate
      {"\xF4\x90\x80\x80", 0},                              // past U+10FFFF
      {"ab\xE4\xB8", 2},                                    // cut short at the end
      {"\xF5\x80\x80\x80", 0},
      {std::string("a\0b", 3), std::string::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(FindInvalidUtf8(c.bytes), c.bad);
  }
}

// Every string of up to three bytes from the edges of UTF-8's ranges, after
// ASCII runs that put it on each side of an eight-byte word: the check, and
// the decoding that checks, stop where stepping by Utf8CharAt does, and a
// well-formed text decodes to (and counts) the characters that stepping gives.
TEST(Utf8, CheckAndDecodingAgreeWithStepping) {
  const uint8_t edges[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                           0xDF, 0xE0, 0xE1, 0xE4, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5};
  const size_t n = sizeof edges;
  for (size_t prefix = 0; prefix <= 9; ++prefix) {
    for (size_t len = 1; len <= 3; ++len) {
      size_t combos = 1;
      for (size_t k = 0; k < len; ++k) combos *= n;
      for (size_t m = 0; m < combos; ++m) {
        std::string s(prefix, 'a');
        for (size_t k = 0, r = m; k < len; ++k, r /= n)
          s.push_back(static_cast<char>(edges[r % n]));
        // Some bytes after as well, so the three-byte path meets a full window.
        s += "\xE4\xB8\xAD";  // U+4E2D
        std::vector<uint32_t> cps;
        std::vector<uint32_t> starts;
        size_t bad = std::string::npos;
        for (size_t i = 0; i < s.size();) {
          uint32_t cp = 0;
          const size_t step = Utf8CharAt(s, i, &cp);
          if (step == 0) {
            bad = i;
            break;
          }
          cps.push_back(cp);
          starts.push_back(static_cast<uint32_t>(i));
          i += step;
        }
        SCOPED_TRACE(testing::Message() << "prefix " << prefix << " case " << len << "/" << m);
        ASSERT_EQ(FindInvalidUtf8(s), bad);
        CharText checked;
        ASSERT_EQ(DecodeCheckedUtf8(s, &checked), bad);
        if (bad != std::string::npos) {
          // What it holds is the characters before the fault, ending there.
          ASSERT_EQ(std::vector<uint32_t>(checked.cp.begin(), checked.cp.end()), cps);
          ASSERT_EQ(checked.Src(checked.size()), bad);
          ASSERT_GE(Utf8CharCount(s), cps.size());
          continue;
        }
        ASSERT_EQ(Utf8CharCount(s), cps.size());
        CharText t;
        DecodeUtf8(s, &t);
        starts.push_back(static_cast<uint32_t>(s.size()));
        std::vector<uint32_t> at, checked_at;
        for (size_t i = 0; i <= t.size(); ++i) at.push_back(t.Utf8At(i));
        for (size_t i = 0; i <= checked.size(); ++i) checked_at.push_back(checked.Src(i));
        ASSERT_EQ(std::vector<uint32_t>(t.cp.begin(), t.cp.end()), cps);
        ASSERT_EQ(at, starts);
        ASSERT_EQ(checked.cp, t.cp);
        ASSERT_EQ(checked_at, starts);
      }
    }
  }
}

TEST(Utf8ToGbkForScan, CharactersWithoutADoubleByteCodeBecomeAQuestionMark) {
  const struct {
    std::string utf8, gbk;
  } cases[] = {
      {"a \xE4\xB8\xAD", "a \xD6\xD0"},        // "a", space, the Han character for "middle"
      {"\xE2\x82\xAC", "?"},                   // the euro sign (0x80 in the C library's GBK)
      {"\xF0\x9F\x98\x80\xED\x95\x9C", "??"},  // an emoji, a Hangul syllable
      {"\xC2\xA0\xC2\xA3", "??"},              // no-break space, pound sign
      {"\xE3\x80\x80", "\xA1\xA1"},            // the ideographic space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToGbkForScan(c.utf8), c.gbk);
  }
}

TEST(DecodeGbk, EveryByteBelongsToExactlyOneCharacter) {
  const struct {
    std::string gbk;
    std::vector<uint32_t> cps;
    std::vector<size_t> src;
  } cases[] = {
      {"\xD6\xD0"
       "a",
       {0x4E2D, 'a'},
       {0, 2, 3}},
      {"\x80", {0x20AC}, {0, 1}},            // the euro sign
      {"\x81", {kReplacementChar}, {0, 1}},  // a lead byte at the end
      {"\x81"
       "0",
       {kReplacementChar, '0'},
       {0, 1, 2}},  // a lead byte before an ASCII byte
      {"\xFF\xA1\xA1", {kReplacementChar, 0x3000}, {0, 1, 3}},
      {"", {}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gbk);
    CharText t;
    DecodeGbk(c.gbk, &t);
    EXPECT_EQ(std::vector<uint32_t>(t.cp.begin(), t.cp.end()), c.cps);
    std::vector<size_t> src;
    for (size_t i = 0; i <= t.size(); ++i) src.push_back(t.Src(i));
    EXPECT_EQ(src, c.src);
    std::string utf8;
    for (uint32_t cp : c.cps) AppendUtf8(cp, &utf8);
    EXPECT_EQ(std::string(t.utf8), utf8);
    EXPECT_EQ(GbkToUtf8(c.gbk), utf8);
  }
}

}  // namespace
}  // namespace halvok5
