// SPDX-License-Identifier: MIT
#include "cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seg_section_tool.h"

namespace halvok5 {
namespace {

struct Line {
  std::string word;
  uint64_t freq;
};

// A dictionary file holding only a section of these lines (no tables: the
// cutter never reads them).
void OpenSectionFile(const std::vector<Line>& lines, DictFile* f) {
  SegSectionBuilder b;
  for (const Line& l : lines) EXPECT_TRUE(b.Add(l.word, l.freq, ""));
  const std::string bytes = std::string("HLVK\0\0\1\0\0\0\0", 11) + b.Serialize();
  f->OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The tokens of text, joined by '/'.
std::string CutToString(const std::vector<Line>& lines, const std::string& text, bool search) {
  DictFile f;
  OpenSectionFile(lines, &f);
  SegSection s;
  std::string why;
  EXPECT_EQ(s.Open(f, &why), SegStatus::kOk) << why;
  CharText t;
  DecodeUtf8(text, &t);
  EXPECT_TRUE(s.Load(f, BlockCharacters(t)));
  bool damaged = true;
  std::string out;
  for (const Token& tok : Cut(t, s, search, &damaged))
    out += (out.empty() ? "" : "/") + text.substr(tok.offset, tok.length);
  EXPECT_FALSE(damaged);
  return out;
}

TEST(Cutter, RulesOfTheRoute) {
  // Four Han characters (U+4E00..U+4E03); every expectation is what
  // python3-jieba gives for the same word list with HMM off.
  const std::string A = "\xE4\xB8\x80", B = "\xE4\xB8\x81", C = "\xE4\xB8\x82", D = "\xE4\xB8\x83";
  const struct {
    const char* what;
    std::vector<Line> lines;
    std::string text, accurate;
  } cases[] = {
      {"one word", {{A + B, 10}}, A + B, A + B},
      {"a character that is no word stands alone", {{A + B, 10}}, C + A + B, C + "/" + A + B},
      {"a word of freq 0 is no edge", {{A, 1}, {B, 1}, {A + B, 0}, {C, 1}}, A + B, A + "/" + B},
      // log 1 - log 16 against 2 (log 4 - log 16): a tie up to rounding.
      {"near tie", {{A, 4}, {B, 4}, {A + B, 1}, {D, 7}}, A + B, A + B},
      {"freq 0 is a prefix only", {{A + B + C, 5}, {A + B, 0}}, A + B + D, A + "/" + B + "/" + D},
      {"the higher product wins over the longer match",
       {{A + B, 1}, {B + C, 1000}, {A, 1000}, {C, 1}},
       A + B + C,
       A + "/" + B + C},
      {"the whole total counts: fewer words win",
       {{A + B + C, 1}, {A, 1}, {B, 1}, {C, 1}, {D, 10000}},
       A + B + C,
       A + B + C},
      {"single ASCII letters and digits are glued", {{A, 1}}, "ab1" + A + "c", "ab1/" + A + "/c"},
      {"a word of ASCII is not glued to its neighbours", {{"ab", 5}, {"c", 1}}, "abc", "ab/c"},
      {"block punctuation is cut, other characters alone", {{A, 1}}, "a.b %" + A, "a/./b/ /%/" + A},
      {"CR LF is one token, LF CR two", {}, "a\r\n\n\rb", "a/\r\n/\n/\r/b"},
      {"the ideographic space and the no-break space alone",
       {},
       "\xE3\x80\x80\xC2\xA0",
       "\xE3\x80\x80/\xC2\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CutToString(c.lines, c.text, false), c.accurate);
    // Said twice in one call: a pair met again is looked up another way
    // (its words decoded, not matched in place) to the same tokens.
    EXPECT_EQ(CutToString(c.lines, c.text + " " + c.text, false), c.accurate + "/ /" + c.accurate);
  }
}

TEST(Cutter, APairMetAgainFindsTheSameWordsOfEveryLength) {
  // The longer words of one pair, of three to five characters, in texts
  // that meet the pair at every position of a run; the first half of each
  // text is cut as it is alone.
  const std::string A = "\xE4\xB8\x80", B = "\xE4\xB8\x81", C = "\xE4\xB8\x82", D = "\xE4\xB8\x83";
  const std::vector<Line> lines = {{A + B, 3},
                                   {A + B + C, 2},
                                   {A + B + C + D, 50},
                                   {A + B + D, 4},
                                   {A + B + D + A + B, 90},
                                   {A, 1},
                                   {B, 1},
                                   {C, 1},
                                   {D, 1}};
  for (const std::string& text :
       {A + B + C + D, A + B + D + A + B + C, A + B + A + B + D + A + B, A + B + C + A + B + D}) {
    const std::string once = CutToString(lines, text, false);
    EXPECT_EQ(CutToString(lines, text + " " + text, false), once + "/ /" + once);
    const std::string search = CutToString(lines, text, true);
    EXPECT_EQ(CutToString(lines, text + " " + text, true), search + "/ /" + search);
  }
  EXPECT_EQ(CutToString(lines, A + B + D + A + B, false), A + B + D + A + B);
  EXPECT_EQ(CutToString(lines, A + B + C + D + A + B + C, false), A + B + C + D + "/" + A + B + C);
}

// The Han character U+4E00 + k, in UTF-8.
std::string Han(uint32_t k) {
  const uint32_t c = 0x4E00 + k;
  return {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 63)),
          static_cast<char>(0x80 | (c & 63))};
}

TEST(Cutter, ALongGroupNarrowsToEachOfItsWordsWhereverItSits) {
  // The pair AB with the word ABX, sixteen words ABXY (Y one of U+4E10 +
  // 0, 2, ..., 30) and twelve words ABXY5Z (Y5 = U+4E1A, Z one of U+4E10 +
  // 0, 2, ..., 22): every step after the first narrows a range longer than a
  // scan's, to a word at its start, middle or end, or to none (a character
  // below, between or above them: the odd ones and those past the last).
  const std::string A = Han(0), B = Han(1), X = Han(2);
  std::vector<Line> lines = {{A + B, 1}, {A + B + X, 5}, {A, 1}, {B, 1}, {X, 1}};
  for (uint32_t k = 0; k <= 48; ++k) lines.push_back({Han(0x10 + k), 1});
  for (uint32_t i = 0; i < 16; ++i) lines.push_back({A + B + X + Han(0x10 + 2 * i), 1000});
  const std::string Y5 = Han(0x10 + 2 * 5);
  for (uint32_t j = 0; j < 12; ++j) lines.push_back({A + B + X + Y5 + Han(0x10 + 2 * j), 100000});
  for (uint32_t k = 0; k <= 32; ++k) {
    SCOPED_TRACE(k);
    const std::string y = Han(0x10 + k);
    const std::string want = k % 2 == 0 && k < 32 ? A + B + X + y : A + B + X + "/" + y;
    EXPECT_EQ(CutToString(lines, A + B + X + y + " " + A + B + X + y, false), want + "/ /" + want);
    const std::string want5 = k % 2 == 0 && k < 24 ? A + B + X + Y5 + y : A + B + X + Y5 + "/" + y;
    EXPECT_EQ(CutToString(lines, A + B + X + Y5 + y + " " + A + B + X + Y5 + y, false),
              want5 + "/ /" + want5);
  }
}

TEST(Cutter, SearchModeAddsInnerWordsOfTwoThenThreeCharacters) {
  const std::string A = "\xE4\xB8\x80", B = "\xE4\xB8\x81", C = "\xE4\xB8\x82", D = "\xE4\xB8\x83";
  const std::vector<Line> lines = {
      {A + B + C + D, 100}, {A + B, 1}, {C + D, 1}, {B + C + D, 1}, {B + C, 0}};
  EXPECT_EQ(CutToString(lines, A + B + C + D, true),
            A + B + "/" + C + D + "/" + B + C + D + "/" + A + B + C + D);
  // Three characters: only two-character words inside; a word of ASCII
  // letters ends the glue.
  EXPECT_EQ(CutToString({{A + B + C, 9}, {B + C, 1}, {"ab", 1}}, A + B + C + " abc", true),
            B + C + "/" + A + B + C + "/ /ab/c");
}

TEST(Cutter, OffsetsAreInTheCallersBytes) {
  // GBK text: the characters "zhong guo" (D6D0 B9FA), 'x', the euro byte 0x80.
  SegSectionBuilder b;
  ASSERT_TRUE(b.Add("\xE4\xB8\xAD\xE5\x9B\xBD", 5, "ns"));
  const std::string bytes = std::string("HLVK\0\0\1\0\0\0\0", 11) + b.Serialize();
  DictFile f;
  f.OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  SegSection s;
  std::string why;
  ASSERT_EQ(s.Open(f, &why), SegStatus::kOk);
  CharText t;
  DecodeGbk("\xD6\xD0\xB9\xFAx\x80", &t);
  ASSERT_TRUE(s.Load(f, BlockCharacters(t)));
  bool damaged;
  const Vec<Token> tokens = Cut(t, s, false, &damaged);
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].offset, 0u);
  EXPECT_EQ(tokens[0].length, 4u);
  EXPECT_EQ(tokens[1].offset, 4u);
  EXPECT_EQ(tokens[2].offset, 5u);
  EXPECT_EQ(tokens[2].length, 1u);
}

// The worst case of the graph: every run of one letter up to the longest word
// is a word, so each position of a text of that letter has 32 edges. The
// route meets them as they are found and never holds the graph, so memory
// stays a few dozen bytes a character (holding the graph took over 500).
// Each way of listing a text's characters (sorted, by bits, by bytes, as
// the text grows) gives its distinct block characters, ascending: never one
// outside the blocks, nor one of the Basic Multilingual Plane for a
// character past it that shares its low 16 bits.
TEST(Cutter, BlockCharactersAreTheDistinctCharactersOfBlocks) {
  // U+4E2D, U+14E2D (past the plane; its low bits are U+4E2D's), U+9FD6
  // (past the blocks), U+9FD5, U+3002, U+4E00, then ASCII.
  const uint32_t pattern[] = {0x4E2D, 0x14E2D, 0x9FD6, 0x9FD5, 0x3002, 0x4E00, 'a', ' ', '#', 'Z'};
  const std::vector<uint32_t> want = {'#', 'Z', 'a', 0x4E00, 0x4E2D, 0x9FD5};
  for (size_t chars : {size_t{10}, size_t{300}, size_t{20000}}) {
    SCOPED_TRACE(chars);
    std::string text;
    // U+15000 leads the longer texts: its low bits are U+5000's, which
    // they lack.
    if (chars > 10) AppendUtf8(0x15000, &text);
    for (size_t i = 0; i < chars; ++i) AppendUtf8(pattern[i % 10], &text);
    CharText t;
    DecodeUtf8(text, &t);
    EXPECT_EQ(BlockCharacters(t), want);
  }
}

TEST(Cutter, AFloodOfOneLetterAgainstItsRunsStaysWithinLinearMemory) {
  std::vector<Line> runs;
  for (size_t n = 1; n <= kSegMaxWordChars; ++n) runs.push_back({std::string(n, 'a'), 10 + n});
  DictFile f;
  OpenSectionFile(runs, &f);
  const std::string text(100000, 'a');
  CallBudget budget;
  SegSection s;
  std::string why;
  ASSERT_EQ(s.Open(f, &why), SegStatus::kOk) << why;
  CharText t;
  DecodeUtf8(text, &t);
  ASSERT_TRUE(s.Load(f, BlockCharacters(t)));
  bool damaged = true;
  const Vec<Token> tokens = Cut(t, s, false, &damaged);
  EXPECT_FALSE(damaged);
  size_t covered = 0;
  for (const Token& tok : tokens) {
    EXPECT_EQ(tok.offset, covered);
    covered += tok.length;
  }
  EXPECT_EQ(covered, text.size());
  EXPECT_LE(budget.peak(), 64 * text.size() + (size_t{1} << 20));
}

}  // namespace
}  // namespace halvok5
