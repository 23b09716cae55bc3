// SPDX-License-Identifier: MIT
#include "word_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

// Checks the way from raw input to words: ParseLine splits one line, ReadWords applies it to a
// whole buffer in UTF-8 or GBK, and ReadInputFile loads that buffer. Expected results cover
// refused lines too, since a refused word is still reported with its line number, reason and
// printable form. The Read helper gathers those reports so that a test can look at them by index.
TEST(WordSource, ParseLineSplitsJiebaFieldsFromTheEnd) {
  struct Case {
    // Fields are taken from the right: a last field that is no number is the tag, a number before
    // it is the frequency, and the rest is the word. In "word 5 n extra" the tag is "extra", and
    // "n" is no number, so the word is "word 5 n" with frequency 1. A number too large for 64 bits
    // stops at UINT64_MAX.
    std::string line;
    bool word_line;
    std::string word;
    uint64_t freq;
  } cases[] = {
      {"AT&T 3 nz", true, "AT&T", 3},
      {"word 12", true, "word", 12},
      {"word nz", true, "word", 1},
      {"word", true, "word", 1},
      {"  word  7  n  ", true, "word", 7},
      {"word\t7\tn", true, "word", 7},
      {"New York 5 ns", true, "New York", 5},   // the word keeps its space (and is skipped later)
      {"word 5 n extra", true, "word 5 n", 1},  // "extra" is the tag
      {"3 4", true, "3", 4},
      {"n", true, "n", 1},  // a lone field is the word
      {"7", true, "7", 1},
      {"word 99999999999999999999999", true, "word", UINT64_MAX},
      {"# comment", false, "", 0},
      {"   # indented comment", false, "", 0},
      {"", false, "", 0},
      {" \t ", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    // A fresh object for each line, so no field can carry over from the case before.
    LineFields f;
    ASSERT_EQ(ParseLine(c.line, InputFormat::kJieba, &f), c.word_line);
    if (!c.word_line) continue;
    EXPECT_EQ(f.word, c.word);
    EXPECT_EQ(f.freq, c.freq);
  }
}

// In the plain format only the blanks at both ends go; numbers and tags stay part of the word and
// the frequency is 1. A '#' line is a comment here as well.
TEST(WordSource, ParseLinePlainTakesTheWholeLine) {
  LineFields f;
  ASSERT_TRUE(ParseLine("  word 3 n \t", InputFormat::kPlain, &f));
  EXPECT_EQ(f.word, "word 3 n");
  EXPECT_EQ(f.freq, 1u);
  EXPECT_FALSE(ParseLine("#word", InputFormat::kPlain, &f));
}

// Keeps each report in the order it came, refused words included, so indexes follow the input
// lines.
std::vector<InputWord> Read(const std::string& bytes, InputFormat format, InputEncoding encoding) {
  GbkCodec codec;
  std::vector<InputWord> words;
  ReadWords(bytes, format, encoding, &codec, [&](const InputWord& w) { words.push_back(w); });
  return words;
}

TEST(WordSource, ReadsUtf8FilesLineByLineWithReasons) {
  const std::string zhongguo = Utf8(kZhong + kGuo);
  const std::string yi = Utf8(kYi);
  const std::string text = "\xEF\xBB\xBF" + zhongguo +
                           " 9 n\r\n"  // byte-order mark, CR LF
                           "# a comment\n"
                           "\n" +
                           zhongguo +
                           "\xF0\x9F\x99\x82\n"  // an emoji: no GBK code
                           "bad\xFF"
                           "byte\n" +
                           yi + zhongguo +
                           " 2\n"
                           "AT&T 3 nz";  // no line end at the end of the file
  std::vector<InputWord> w = Read(text, InputFormat::kJieba, InputEncoding::kUtf8);
  // Stops the test on a wrong count, as the checks below index up to w[4].
  ASSERT_EQ(w.size(), 5u);

  EXPECT_TRUE(w[0].ok);
  EXPECT_EQ(w[0].line, 1u);
  EXPECT_EQ(w[0].gbk, kZhong + kGuo);
  EXPECT_EQ(w[0].freq, 9u);
  EXPECT_EQ(w[0].shown, zhongguo);

  EXPECT_FALSE(w[1].ok);
  EXPECT_EQ(w[1].line, 4u);
  EXPECT_EQ(w[1].reason, SkipReason::kNotGbk);
  // F0 9F 99 82 is the UTF-8 form of U+1F642, and the message must name that code point.
  EXPECT_NE(w[1].detail.find("U+1F642"), std::string::npos) << w[1].detail;

  EXPECT_EQ(w[2].reason, SkipReason::kBadInput);
  EXPECT_EQ(w[2].shown, "bad\\xFFbyte");

  // With three characters the word cannot be a mere pair word, so the 7C in its first character
  // makes it unusable.
  EXPECT_EQ(w[3].reason, SkipReason::kReservedByte);
  EXPECT_NE(w[3].detail.find(yi + " (GBK 83 7C)"), std::string::npos) << w[3].detail;

  EXPECT_EQ(w[4].reason, SkipReason::kNoPair);
  EXPECT_EQ(w[4].line, 7u);
}

TEST(WordSource, GbkInputIsTakenAsItIsOnceValid) {
  const std::string text = kZhong + kGuo + kRen + " 5\n" + kZhong +
                           "\xD6\x0A" +                    // cut character (then the line end)
                           "\x80" + kZhong + kGuo + "\n";  // the euro byte
  std::vector<InputWord> w = Read(text, InputFormat::kJieba, InputEncoding::kGbk);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_TRUE(w[0].ok);
  EXPECT_EQ(w[0].gbk, kZhong + kGuo + kRen);
  EXPECT_EQ(w[0].shown, Utf8(kZhong + kGuo + kRen));
  EXPECT_EQ(w[1].reason, SkipReason::kBadInput);
  // Unlike the cut character, the byte 80 has a UTF-8 form, so it is refused by the format's rules
  // and with another reason.
  EXPECT_EQ(w[2].reason, SkipReason::kNotGbk);
  EXPECT_NE(w[2].detail.find("single byte 80"), std::string::npos) << w[2].detail;
}

TEST(WordSource, UnreadableInputsFailWithAMessage) {
  TempDir dir;
  std::string bytes, error;
  EXPECT_FALSE(ReadInputFile(dir.File("missing.txt"), &bytes, &error));
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  // A directory exists, so the message has to differ from the one for a missing file.
  EXPECT_FALSE(ReadInputFile(dir.path(), &bytes, &error));
  EXPECT_NE(error.find("directory"), std::string::npos);
  WriteFile(dir.File("words.txt"), "abc\n");
  EXPECT_TRUE(ReadInputFile(dir.File("words.txt"), &bytes, &error));
  EXPECT_EQ(bytes, "abc\n");
}

}  // namespace
}  // namespace halvok5
