// SPDX-License-Identifier: MIT
// WordLists against the byte rules read one byte at a time: wherever a list
// lies against the end of the bytes the reader holds (a window of any size,
// a head copy, the whole file, the end of the file), its words are the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dictionary.h"
#include "word_lists.h"
#include "word_table.h"

namespace halvok5 {
namespace {

// The words of the list at offset of file, by the rules of word_lists.h
// taken one byte at a time.
std::vector<std::string> ListByRules(const std::string& file, size_t offset) {
  std::vector<std::string> words;
  std::string word;
  for (size_t p = offset;; ++p) {
    const uint8_t c = p < file.size() ? static_cast<uint8_t>(file[p]) : kPastEnd;
    if (c == kIgnored) continue;
    if (c == kWordEnd) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    if (c == 0) break;
    word += static_cast<char>(c);
    if (word.size() > kMaxWordBytes) break;
  }
  return words;
}

std::vector<std::string> WordsOf(const WordLists& lists, const WordTable& table, uint32_t node) {
  std::vector<std::string> words;
  for (; node != WordLists::kEnd; node = lists.next(node)) {
    const uint32_t id = lists.word(node);
    if (id != WordLists::kNoWord) words.emplace_back(table.bytes(id), table.length(id));
  }
  return words;
}

std::string WriteTempFile(const std::string& bytes) {
  const std::string path =
      testing::TempDir() + "word_lists_test_" + std::to_string(getpid()) + ".dat";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(WordLists, WordsAreTheSameWhereverTheHeldBytesEnd) {
  const std::string w39(39, 'w'), w40(40, 'x');
  const struct {
    const char* name;
    std::string list;  // followed by the file's end where it holds no 0
  } cases[] = {
      {"plain words", std::string("ab|cde|f|ghij|\0", 15)},
      {"question marks inside and between", std::string("a?b|?cd|??|e?|\0", 15)},
      {"runs of bars and question marks", "ab" + std::string(20, '|') + "cd|" +
                                              std::string(20, '?') + "|?|ef|" +
                                              std::string(1, '\0')},
      {"39-byte word, then a 40-byte one", "ab|" + w39 + "|" + w40 + "|cd|"},
      {"39 bytes with a question mark inside", "a?" + w39.substr(1) + "|b|" + std::string(1, '\0')},
      {"0 right after a bar", std::string("ab|\0cd|", 7)},
      {"0 inside a word", std::string("ab|c\0d|", 7)},
      {"last word without bar", std::string("ab|cd\0", 6)},
      {"bytes above 0x7F", "\xB0\xA1|\xFF\xFE|\x80|" + std::string(1, '\0')},
      {"list running to the file's end", "ab|cd|efg"},
      {"list ending at the file's end", "ab|cd|"},
  };
  const size_t windows[] = {1, 5, 47, 48, 49, 64, 100, 64 << 10};
  for (const auto& c : cases) {
    for (size_t lead = 0; lead < 64; ++lead) {
      const std::string file = std::string(lead, 'z') + c.list;
      const std::string path = WriteTempFile(file);
      // The list's start and a position inside it (offsets ascending).
      const size_t offsets[] = {lead, lead + c.list.size() / 2};
      for (int held = 0; held < 3; ++held) {
        for (size_t window : windows) {
          SCOPED_TRACE(std::string(c.name) + " lead " + std::to_string(lead) + " held " +
                       std::to_string(held) + " window " + std::to_string(window));
          DictFile dict;
          ASSERT_TRUE(dict.Open(path.c_str()));
          if (held == 1) {
            ASSERT_TRUE(dict.LoadHead(lead + c.list.size() / 3 + 1));
          } else if (held == 2) {
            ASSERT_TRUE(dict.LoadWhole());
          }
          WordTable table;
          WordLists lists(dict, &table);
          uint32_t heads[2];
          for (size_t k = 0; k < 2; ++k) {
            lists.ReadAhead(window);
            heads[k] = lists.Add(offsets[k]);
          }
          lists.DoneAdding();
          for (size_t k = 0; k < 2; ++k)
            EXPECT_EQ(WordsOf(lists, table, heads[k]), ListByRules(file, offsets[k])) << k;
        }
      }
      std::remove(path.c_str());
    }
  }
}

}  // namespace
}  // namespace halvok5
