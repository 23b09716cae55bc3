// SPDX-License-Identifier: MIT
#include "word_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "found_list.h"

namespace halvok5 {
namespace {

// Whether each word occurs in text, as WordsInText says and as a plain search says.
void ExpectAgreesWithSearch(const std::string& text, const std::vector<std::string>& words) {
  WordTable table;
  for (const std::string& w : words) table.Intern(w.data(), w.size());
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
  Vec<bool> got = WordsInText(table, t, text.size());
  ASSERT_EQ(got.size(), table.size());
  // The same on the gram places a TextMatcher gathered (any text length).
  if (text.size() >= 4) {
    TextMatcher matcher(t, text.size());
    matcher.Settle(t, 4);
    ASSERT_NE(matcher.grams(), nullptr);
    EXPECT_TRUE(WordsInText(table, t, text.size(), matcher.grams()) == got);
  }
  for (uint32_t id = 0; id < table.size(); ++id) {
    std::string w(table.bytes(id), table.length(id));
    SCOPED_TRACE("word of " + std::to_string(w.size()) + " bytes, text of " +
                 std::to_string(text.size()));
    EXPECT_EQ(got[id], text.find(w) != std::string::npos);
  }
}

TEST(WordIndex, WordsInTextIsAPlainSubstringTest) {
  const std::string zhong = "\xD6\xD0", guo = "\xB9\xFA", ren = "\xC8\xCB";  // zhong, guo, ren
  std::string prose = "a" + zhong + guo + ren + "b" + guo + zhong;
  std::vector<std::string> words = {
      "a",
      "z",
      zhong,
      guo + ren,
      "\xD0\xB9",  // 1 and 2 bytes, one misaligned
      "a" + zhong,
      zhong + "x",  // 3 bytes
      zhong + guo,
      zhong + guo + ren,
      "\xD0\xB9\xFA\xC8",  // 4+ bytes, one misaligned
      zhong + guo + ren + "b" + guo + zhong,
      guo + zhong + "c",  // the whole text; past its end
  };
  ExpectAgreesWithSearch(prose, words);

  // One pair over and over: its first four bytes occur far more often than a
  // handful of times, so these words are settled by the trie.
  std::string repeated;
  for (int k = 0; k < 500; ++k) repeated += zhong + guo;
  std::vector<std::string> long_words;
  for (size_t len = 4; len <= 39; ++len) {
    std::string w = repeated.substr(0, len);
    long_words.push_back(w);
    long_words.push_back(w.substr(0, len - 1) + "x");  // never occurs
    long_words.push_back(repeated.substr(1, len));     // misaligned, occurs
  }
  ExpectAgreesWithSearch(repeated, long_words);
  ExpectAgreesWithSearch(repeated.substr(0, 6), long_words);  // a text shorter than most words

  // Texts past the short-text limit take the trie for every word.
  std::string long_text = prose;
  while (long_text.size() < 20000) long_text += guo + "q" + ren + zhong;
  ExpectAgreesWithSearch(long_text, words);
  ExpectAgreesWithSearch(long_text, long_words);
}

// A short text's grams share the index's few buckets: a word is settled by
// the places of its own first four bytes only, never by another gram's place
// where the rest of the word would match.
TEST(WordIndex, TextMatcherTellsTheGramsOfABucketApart) {
  const std::string text = "the quick brown fox jumps over the lazy dog, then the cat";
  const uint8_t* t = reinterpret_cast<const uint8_t*>(text.data());
  std::vector<std::string> words;
  for (size_t at = 0; at + 4 <= text.size(); ++at) {
    for (size_t len = 4; len <= 7 && at + len <= text.size(); ++len) {
      std::string w = text.substr(at, len);
      words.push_back(w);
      for (char c : {'#', 'e'}) {
        std::string other = w;
        other[0] = c;  // another gram, the same rest
        words.push_back(other);
      }
    }
  }
  TextMatcher matcher(t, text.size());
  for (const std::string& w : words) {
    SCOPED_TRACE(w);
    TextMatcher::Verdict v = matcher.Settle(reinterpret_cast<const uint8_t*>(w.data()), w.size());
    if (v != TextMatcher::kUndecided) {
      EXPECT_EQ(v == TextMatcher::kPresent, text.find(w) != std::string::npos);
    }
  }
  ExpectAgreesWithSearch(text, words);
}

// A gram at up to kSettlePlaces places settles its words by their fifth
// bytes there; a word whose first five bytes occur at more than a few places
// is left undecided, so that it costs no comparison of its rest at each.
TEST(WordIndex, TextMatcherSettlesByTheFifthByteAtManyPlaces) {
  const uint32_t most = TextMatcher::kSettlePlaces;
  struct Case {
    const char* what;
    uint32_t units;   // the text: units of "ABCD", a byte, "xyz"
    bool same_fifth;  // every unit has 'E' as its fifth byte (else a byte of its own)
    const char* word;
    TextMatcher::Verdict verdict;
  } cases[] = {
      {"present at the last place", most, false, "ABCD~xyz", TextMatcher::kPresent},
      {"no place has its fifth byte", most, false, "ABCD!xyz", TextMatcher::kAbsent},
      {"its gram at too many places", most + 1, false, "ABCD!xyz", TextMatcher::kUndecided},
      {"a few places alike, present", 8, true, "ABCDExyz", TextMatcher::kPresent},
      {"a few places alike, absent", 8, true, "ABCDExyq", TextMatcher::kAbsent},
      {"many places alike", 9, true, "ABCDExyq", TextMatcher::kUndecided},
      {"just the gram", most, true, "ABCD", TextMatcher::kPresent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (uint32_t k = 0; k < c.units; ++k)
      text += std::string("ABCD") + (c.same_fifth ? 'E' : static_cast<char>('(' + k % 87)) + "xyz";
    if (!c.same_fifth) text[text.size() - 4] = '~';  // the last unit's fifth byte
    TextMatcher matcher(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const std::string w = c.word;
    EXPECT_EQ(matcher.Settle(reinterpret_cast<const uint8_t*>(w.data()), w.size()), c.verdict);
    ExpectAgreesWithSearch(text, {w});
  }
}

// The fifth bytes a gram is followed by pass over every word that goes on
// with none of them, whatever their values (GBK's lead and trail bytes are
// above 0x80), while words of two grams come in turns, and at the text's end.
TEST(WordIndex, TextMatcherPassesOverWordsByTheGramsFifthBytes) {
  std::string text;
  for (int k = 0; k < 60; ++k)
    text += std::string("ABCD") + static_cast<char>(k * 97 % 255 + 1) + "yz";
  for (int k = 0; k < 30; ++k)
    text += std::string("EFGH") + static_cast<char>(k * 53 % 255 + 1) + "yz";
  text += "EFGH";  // a place with no fifth byte
  TextMatcher matcher(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (int b = 1; b < 256; ++b) {
    for (const char* gram : {"ABCD", "EFGH"}) {
      for (const char* rest : {"yz", "yq"}) {
        const std::string w = gram + std::string(1, static_cast<char>(b)) + rest;
        SCOPED_TRACE(w);
        TextMatcher::Verdict v =
            matcher.Settle(reinterpret_cast<const uint8_t*>(w.data()), w.size());
        ASSERT_NE(v, TextMatcher::kUndecided);
        EXPECT_EQ(v == TextMatcher::kPresent, text.find(w) != std::string::npos);
      }
    }
  }
}

TEST(WordIndex, FoundListSeesWordsAcrossEntries) {
  WordTable table;
  const std::vector<std::string> words = {"ab", "c c", "cd", "zz"};
  for (const std::string& w : words) table.Intern(w.data(), w.size());
  FoundList found(table, Vec<bool>(table.size(), true));
  found.Add("abc", 3);
  found.Commit();
  EXPECT_TRUE(found.Contains(0));
  EXPECT_FALSE(found.Contains(1));
  found.Add("cd", 2);
  found.Commit();
  EXPECT_TRUE(found.Contains(1));  // across the boundary of two entries
  EXPECT_TRUE(found.Contains(2));
  EXPECT_FALSE(found.Contains(3));
  EXPECT_EQ(found.bytes(), " abc cd");
  found.Add("zz", 2);
  EXPECT_FALSE(found.Contains(3));  // not before the next Commit
  found.Commit();
  EXPECT_TRUE(found.Contains(3));
}

}  // namespace
}  // namespace halvok5
