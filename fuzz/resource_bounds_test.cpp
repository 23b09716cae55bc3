// SPDX-License-Identifier: MIT
// Memory and work of one call on inputs too large for the fuzzers: long texts,
// damaged dictionaries of megabytes, and the hostile layouts that once made a
// call slow or greedy (one list of a repeated short word, many long words
// against a short text, lists starting inside one long run of separators, one
// second-level table that thousands of first-level entries point at). Work is
// counted in the bytes and read calls of the file, never timed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "fuzz_check.h"
#include "segmenter.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

namespace fs = std::filesystem;

// Peak heap of the product's call on a dictionary file's bytes and a text.
size_t ProductPeak(const std::string& dict, const std::string& text) {
  DictFile f;
  f.OpenBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  BeginAllocCount();
  std::string out = Segment(text.data(), text.size(), f, true);
  return EndAllocCount();
}

// The same through a real file, so that a copy of the file the call makes
// counts as well.
size_t ProductPeakOnDisk(const std::string& dict, const std::string& text) {
  fs::path path =
      fs::temp_directory_path() / ("halvok5-resource-" + std::to_string(::getpid()) + ".dat");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(dict.data(), static_cast<std::streamsize>(dict.size()));
  }
  DictFile f;
  EXPECT_TRUE(f.Open(path.c_str()));
  BeginAllocCount();
  std::string out = Segment(text.data(), text.size(), f, true);
  size_t peak = EndAllocCount();
  fs::remove(path);
  return peak;
}

// Large texts the fuzzers' caps keep out, checked for memory alone (the
// reference would take minutes on them).
TEST(ResourceBounds, LargeTextsStayWithinTheMemoryBound) {
  std::mt19937 rng(7);
  std::string random_text(2 << 20, '\0');
  for (char& ch : random_text)
    ch = static_cast<char>(1 + rng() % 255);  // no 0: the text ends at its first 0
  std::string one_char;
  while (one_char.size() < (2u << 20)) one_char += "\xD6\xD0";  // "zhong" repeated

  // A dictionary that lists "zhong zhong" with a list of long words that start
  // with the pair and never occur, and one whose header promises 2^32-1 entries.
  std::string list;
  for (int k = 0; k < 200; ++k)
    list += "\xD6\xD0\xD6\xD0" + std::string(30, static_cast<char>('a' + k % 26)) + "|";
  DictModel model;
  model.firsts.resize(1);
  model.firsts[0].first = 0xD6D0;
  model.firsts[0].pairs.resize(1);
  model.firsts[0].pairs[0].second = 0xD6D0;
  model.firsts[0].pairs[0].flag = 1;
  model.firsts[0].pairs[0].list = 0;
  model.lists.push_back(list);
  const std::string pair_dict = SerializeDictionary(model);
  std::string huge_total = std::string("HLVK\0\0\1", 7) + "\xFF\xFF\xFF\xFF";
  for (int k = 0; k < 4096; ++k) FirstEntry{0xD6D0, 0x7FFFFFF0, 0xFFFF}.EncodeTo(&huge_total);

  struct Case {
    const char* name;
    const std::string& dict;
    const std::string& text;
  } cases[] = {
      {"random text, pair dictionary", pair_dict, random_text},
      {"one repeated character, pair dictionary", pair_dict, one_char},
      {"random text, huge word_total", huge_total, random_text},
      {"one repeated character, huge word_total", huge_total, one_char},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t peak = ProductPeak(c.dict, c.text);
    EXPECT_LE(peak, MemoryBound(c.dict.size(), c.text.size()));
  }
}

// Dictionaries of megabytes whose header promises far more first-level entries
// than the file holds, each bounded by the file size only. The call may hold
// the file once, not several times over.
TEST(ResourceBounds, DamagedLargeDictionariesStayWithinTheMemoryBound) {
  std::mt19937 rng(11);
  std::string random_dict(8 << 20, '\0');
  for (char& ch : random_dict) ch = static_cast<char>(rng());
  random_dict.replace(7, 4, "\xFF\xFF\xFF\xFF");
  // One first character over and over: a table whose keys are in order.
  std::string one_char_dict = std::string("HLVK\0\0\1", 7) + "\xFF\xFF\xFF\xFF";
  while (one_char_dict.size() < (8u << 20))
    FirstEntry{0xD6D0, static_cast<uint32_t>(kFirstTableOffset), 0xFFFF}.EncodeTo(&one_char_dict);

  // "We are all the Chinese people" (GBK), and 100 KB of random bytes.
  const std::string short_text = "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1";
  std::string random_text(100000, '\0');
  for (char& ch : random_text)
    ch = static_cast<char>(1 + rng() % 255);  // no 0: the text ends at its first 0

  struct Case {
    const char* name;
    const std::string& dict;
    const std::string& text;
  } cases[] = {
      {"random bytes, word_total 2^32-1, short text", random_dict, short_text},
      {"random bytes, word_total 2^32-1, random text", random_dict, random_text},
      {"one character repeated, short text", one_char_dict, short_text},
      {"one character repeated, random text", one_char_dict, random_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(ProductPeak(c.dict, c.text), MemoryBound(c.dict.size(), c.text.size()))
        << "in memory";
    EXPECT_LE(ProductPeakOnDisk(c.dict, c.text), MemoryBound(c.dict.size(), c.text.size()))
        << "on disk";
  }
}

// What one call on a dictionary file cost: its heap peak and its reads.
struct CallCost {
  size_t peak = 0;
  uint64_t bytes_read = 0;
  uint64_t read_calls = 0;
  std::string result;
};

CallCost MeasureOnDisk(const std::string& dict, const std::string& text,
                       ReadMode mode = ReadMode::kAuto) {
  fs::path path =
      fs::temp_directory_path() / ("halvok5-hostile-" + std::to_string(::getpid()) + ".dat");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(dict.data(), static_cast<std::streamsize>(dict.size()));
  }
  CallCost cost;
  DictFile f;
  EXPECT_TRUE(f.Open(path.c_str()));
  BeginAllocCount();
  cost.result = Segment(text.data(), text.size(), f, false, mode);
  cost.peak = EndAllocCount();
  cost.bytes_read = f.bytes_read();
  cost.read_calls = f.read_calls();
  fs::remove(path);
  return cost;
}

uint16_t Code(const std::string& ch) {
  return static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) << 8 | static_cast<uint8_t>(ch[1]));
}
std::string First(const std::string& ch, uint32_t addr, uint32_t num) {
  std::string e;
  FirstEntry{Code(ch), addr, static_cast<uint16_t>(num)}.EncodeTo(&e);
  return e;
}
std::string Second(const std::string& ch, uint32_t list, uint8_t flag) {
  std::string e;
  SecondEntry{Code(ch), list, flag}.EncodeTo(&e);
  return e;
}
std::string Header(uint32_t firsts) {
  std::string h("HLVK\0\0\1", 7);
  PutBig32(&h, firsts);
  return h;
}

// The k-th of 32,640 distinct double-byte characters (lead 0x80-0xFF, trail 0x01-0xFF).
std::string Char(uint32_t k) {
  return {static_cast<char>(0x80 + k / 255), static_cast<char>(1 + k % 255)};
}

// pairs first characters, each with one pair whose list starts inside one run
// of `run` bytes of sep; the text holds every pair.
void SeparatorRun(char sep, size_t run, uint32_t pairs, std::string* dict, std::string* text) {
  uint32_t second_at = 11 + 8 * pairs, run_at = second_at + 9 * pairs;
  *dict = Header(pairs);
  std::string seconds;
  text->clear();
  for (uint32_t k = 0; k < pairs; ++k) {
    *dict += First(Char(k + 1), second_at + 9 * k, 1);
    seconds += Second(Char(0), run_at + static_cast<uint32_t>(run * k / pairs), 1);
    *text += Char(k + 1) + Char(0);
  }
  // The run ends in the word "first character, then Char(0)".
  *dict += seconds + std::string(run, sep) + Char(1) + Char(0) + "|" + std::string(1, '\0');
}

// Every list start re-scanning the rest of the run would read run * pairs / 2
// bytes; each byte of the file is read a bounded number of times instead.
TEST(ResourceBounds, ListsInsideOneSeparatorRunReadItOnce) {
  for (char sep : {'?', '|'}) {
    SCOPED_TRACE(std::string("run of ") + sep);
    std::string dict, text;
    SeparatorRun(sep, 1 << 20, 4000, &dict, &text);
    CallCost tables = MeasureOnDisk(dict, text, ReadMode::kTables);
    CallCost whole = MeasureOnDisk(dict, text, ReadMode::kWhole);
    EXPECT_TRUE(tables.result == whole.result);
    // The list word once, then every pair (each is a word).
    const std::string word = " " + Char(1) + Char(0);
    EXPECT_EQ(tables.result.substr(0, 10), word + word);
    EXPECT_EQ(tables.result.size(), 5u * (1 + 4000));
    EXPECT_LE(tables.bytes_read, 3 * dict.size() + (64 << 10));
    EXPECT_LE(tables.read_calls, 4 * dict.size() / 2048 + 64);  // reads take 2 KiB or more
    EXPECT_LE(tables.peak, MemoryBound(tables.bytes_read, text.size()));
  }
}

// 16,384 first characters whose entries all point at one table of 65,535
// entries: the table is read and tested once, not once per first character.
TEST(ResourceBounds, OneSecondLevelTableSharedByManyFirstsIsReadOnce) {
  const uint32_t firsts = 16384;
  const uint32_t table_at = 11 + 8 * firsts;
  std::string dict = Header(firsts);
  for (uint32_t k = 0; k < firsts; ++k) dict += First(Char(k), table_at, 65535);
  for (uint32_t j = 0; j < 65535; ++j) dict += Second(Char(j % 32640), 1, j < 32640 ? 1 : 0);
  std::string text;
  for (uint32_t k = 0; k < firsts; ++k) text += Char(k) + Char((k * 7 + 1) % 32640);
  CallCost tables = MeasureOnDisk(dict, text, ReadMode::kTables);
  CallCost whole = MeasureOnDisk(dict, text, ReadMode::kWhole);
  EXPECT_TRUE(tables.result == whole.result);
  EXPECT_FALSE(tables.result.empty());
  EXPECT_LE(tables.bytes_read, 3 * dict.size() + (64 << 10));
  EXPECT_LE(tables.peak, MemoryBound(tables.bytes_read, text.size()));
}

// Word lists far larger than the text: one list of a one-byte word repeated
// (which the rules give back once per occurrence), and 200,000 random words of
// 39 bytes against a text of 20 KB. Memory follows the bytes read, and the
// call does not copy the file for a short text.
TEST(ResourceBounds, LargeWordListsStayWithinTheMemoryBound) {
  std::mt19937 rng(13);
  std::string repeated = Header(1) + First(Char(0), 19, 1) + Second(Char(1), 28, 1);
  for (int k = 0; k < (4 << 20); ++k) repeated += "a|";
  repeated += std::string(1, '\0');
  std::string random_words = Header(1) + First(Char(0), 19, 1) + Second(Char(1), 28, 1);
  for (int k = 0; k < 200000; ++k) {
    for (int b = 0; b < 39; ++b) random_words += static_cast<char>('a' + rng() % 26);
    random_words += '|';
  }
  random_words += std::string(1, '\0');
  std::string prose = Char(0) + Char(1);
  while (prose.size() < 20000) prose += Char(rng() % 32640);

  struct Case {
    const char* name;
    const std::string& dict;
    std::string text;
  } cases[] = {
      {"a| repeated, 8 MiB", repeated, Char(0) + Char(1) + "a"},
      {"200,000 random words, 20 KB text", random_words, prose},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallCost cost = MeasureOnDisk(c.dict, c.text);
    EXPECT_LE(cost.bytes_read, c.dict.size() + (1 << 20));
    EXPECT_LE(cost.peak, MemoryBound(cost.bytes_read, c.text.size()))
        << "peak " << cost.peak << ", read " << cost.bytes_read;
  }
}

}  // namespace
}  // namespace fuzzcheck
}  // namespace halvok5
