// SPDX-License-Identifier: MIT
// WordsInText on texts that repeat themselves: a walk over bytes a walk from
// the same place already read may be skipped, but never one that differs in
// any byte, however late.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "word_index.h"

namespace halvok5 {
namespace {

std::vector<bool> Found(const std::vector<std::string>& words, const std::string& text) {
  WordTable table;
  for (const std::string& w : words) table.Intern(w.data(), w.size());
  Vec<bool> found = WordsInText(table, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return std::vector<bool>(found.begin(), found.end());
}

// n letters drawn from the first `letters` of the alphabet by a fixed
// linear congruential sequence from seed.
std::string PseudoRandomLetters(size_t n, uint32_t letters, uint32_t seed) {
  std::string text;
  uint32_t x = seed;
  while (text.size() < n) {
    x = x * 1103515245u + 12345u;
    text += static_cast<char>('a' + (x >> 16) % letters);
  }
  return text;
}

std::vector<bool> Plain(const std::vector<std::string>& words, const std::string& text) {
  std::vector<bool> found;
  for (const std::string& w : words) found.push_back(text.find(w) != std::string::npos);
  return found;
}

TEST(WordsInText, ARepeatedPrefixThatEndsDifferentlyIsWalkedAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string text;
  } cases[] = {
      {"the walk stopped at the byte after its prefix", {"ABCDXY"}, "ABCDXZ ABCDXY"},
      {"the walk stopped at the first byte after the anchor", {"ABCDX"}, "ABCDY ABCDX"},
      {"a longer word after a shorter one was found", {"ABCD", "ABCDEFGH"}, "ABCDEFGZ ABCDEFGH"},
      {"the difference is the last byte of the text", {"ABCDEF"}, "ABCDEX ABCDEF"},
      {"an earlier walk reached the end of the text", {"ABCDEFG"}, "ABCDEF"},
      {"repeats, then a late difference",
       {"ABCDEFGHIJ"},
       "ABCDEFGHIX ABCDEFGHIX ABCDEFGHIX ABCDEFGHIJ"},
      {"overlapping repeats", {"AAAAAB"}, "AAAAAAAAAAAAAAAAAAAAAAAB"},
      {"two words under one anchor", {"ABCDE1", "ABCDE2"}, "ABCDE1ABCDE1ABCDE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Found(c.words, c.text), Plain(c.words, c.text));
  }
}

// Anchors that occur often enough to go to the trie: a place is passed over
// only when no word under the anchor goes on with the byte that follows it
// (or the text ends there and no word is just the anchor).
TEST(WordsInText, AnAnchorIsPassedOverOnlyWhereNoWordGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::string unit, tail;  // the text: unit 12 times, then tail
  } cases[] = {
      {"a longer word, then the anchor's own word", {"ABCDE", "ABCD"}, "ABCDx", "ABCDE"},
      {"the anchor's own word where no longer word goes on", {"ABCD", "ABCDE"}, "ABCDx", ""},
      {"the anchor's own word at the end of the text", {"ABCD", "ABCDE"}, "ABCx", "ABCD"},
      {"no own word, the anchor at the end of the text", {"ABCDE"}, "ABCDx", "ABCD"},
      {"fifth bytes 64 apart", {"ABCD\x01", "ABCD\x41"}, "ABCDx", "ABCD\x41"},
      {"fifth bytes 128 apart", {"ABCD\x48Q", "ABCD\xC8R"}, "ABCD\x48x", "ABCD\xC8R"},
      {"a double-byte fifth character", {"ABCD\xC8\xCB", "ABCD\xC8\xCC"}, "ABCDy", "ABCD\xC8\xCB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (int k = 0; k < 12; ++k) text += c.unit;
    text += c.tail;
    EXPECT_EQ(Found(c.words, text), Plain(c.words, text));
    EXPECT_EQ(Found(c.words, c.tail + text), Plain(c.words, c.tail + text));
  }
}

// Texts made of one unit repeated, with one byte changed at each place in
// turn, against a plain substring search.
TEST(WordsInText, RepetitiveTextsAgreeWithASubstringSearch) {
  const std::vector<std::string> words = {
      "ABAB", "ABABAC", "BABAC", "ABACAB", "ABABABABAC", "CABAB", "ABABABABABABABABABAC"};
  const std::string unit = "AB";
  for (size_t length : {8u, 21u, 64u}) {
    std::string base;
    while (base.size() < length) base += unit;
    for (size_t at = 0; at < base.size(); ++at) {
      for (char c : {'C', 'B'}) {
        std::string text = base;
        text[at] = c;
        SCOPED_TRACE(text);
        EXPECT_EQ(Found(words, text), Plain(words, text));
      }
    }
  }
}

// A long text is looked at a block of places at a time, and within a block
// several places at once: a word is found wherever it starts, at either side
// of a block's edge, at each place of a group, in the text's last places
// (taken one at a time) and at its very end, and a word that differs from
// the text only in its last byte is not.
TEST(WordsInText, AWordIsFoundAtAnyPlaceOfALongText) {
  const std::string text = PseudoRandomLetters(9000, 26, 12345);
  const size_t n = text.size();
  std::vector<size_t> places = {0, 1, 4096};
  for (size_t at = 1016; at <= 1034; ++at) places.push_back(at);
  for (size_t at = n - 24; at <= n - 4; ++at) places.push_back(at);
  for (size_t at : places) {
    std::vector<std::string> words;
    for (size_t len : {4u, 5u, 6u, 9u}) {
      if (at + len > n) continue;
      std::string w = text.substr(at, len);
      words.push_back(w);
      w.back() = w.back() == 'Z' ? 'Y' : 'Z';
      words.push_back(w);
    }
    SCOPED_TRACE(at);
    EXPECT_EQ(Found(words, text), Plain(words, text));
  }
}

// The trie's tables are sized by the words in the order they come: a gram
// met again after others, words that are prefixes of the word before them or
// share more than their gram with it, and many grams each under one word.
TEST(WordsInText, TheTrieHoldsWordsInAnyOrder) {
  const std::string text = PseudoRandomLetters(12000, 8, 777);
  struct Case {
    const char* what;
    std::vector<std::string> words;
  } cases[] = {
      {"grams that come back", {}},
      {"prefixes of the word before", {}},
      {"one word a gram", {}},
  };
  for (size_t at = 0; at + 12 <= text.size() && cases[0].words.size() < 600; at += 37) {
    cases[0].words.push_back(text.substr(at, 6));
    cases[0].words.push_back(text.substr(at + 200, 7) + "q");
  }
  for (size_t at = 0; at + 12 <= text.size() && cases[1].words.size() < 600; at += 41)
    for (size_t len = 12; len >= 4; len -= 2) cases[1].words.push_back(text.substr(at, len));
  for (size_t at = 0; at + 9 <= text.size() && cases[2].words.size() < 2000; at += 5)
    cases[2].words.push_back(text.substr(at, 4 + at % 6));
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::string> seen;  // each word once, as the word table holds them
    std::vector<std::string> words;
    for (const std::string& w : c.words)
      if (seen.insert(w).second) words.push_back(w);
    EXPECT_EQ(Found(words, text), Plain(words, text));
  }
}

}  // namespace
}  // namespace halvok5
