// SPDX-License-Identifier: MIT
// The fuzz targets' check in the ordinary build: every input the fuzzers ever
// failed on (fuzz/regressions/<target>/NAME.bin, one named test each), every
// seed of the corpus, and a seeded sweep of structure-aware cases must give
// the reference's bytes within the memory bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "dict_writer.h"
#include "dictionary.h"
#include "fuzz_check.h"
#include "segmenter.h"
#include "structured_case.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

namespace fs = std::filesystem;

struct InputFile {
  std::string target;  // "segment" or "structured"
  fs::path path;
};

void PrintTo(const InputFile& f, std::ostream* os) { *os << f.path.string(); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<InputFile> ListInputs(const char* kind) {
  std::vector<InputFile> files;
  for (const char* target : {"segment", "structured"}) {
    fs::path dir = fs::path(HALVOK5_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".bin") files.push_back({target, e.path()});
  }
  std::sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return files;
}

// Decodes a stored input as its target does; false when the target would refuse it.
bool Decode(const InputFile& f, FuzzCase* c) {
  std::string bytes = ReadAll(f.path);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return f.target == "segment" ? SplitRawInput(p, bytes.size(), c) : BuildStructuredCase(p, bytes.size(), c);
}

class FuzzRegression : public testing::TestWithParam<InputFile> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

TEST_P(FuzzRegression, AgreesWithReference) {
  FuzzCase c;
  ASSERT_TRUE(Decode(GetParam(), &c)) << GetParam().path;
  c.via_file = true;  // cheap here: check the on-disk path as well
  CheckResult r = CheckCase(c);
  EXPECT_EQ(r.problem, "");
}

std::string RegressionName(const testing::TestParamInfo<InputFile>& info) {
  std::string name = info.param.target + "_" + info.param.path.stem().string();
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzRegression, testing::ValuesIn(ListInputs("regressions")), RegressionName);

TEST(FuzzCorpus, EverySeedAgreesWithReference) {
  std::vector<InputFile> seeds = ListInputs("corpus");
  ASSERT_FALSE(seeds.empty()) << "no seeds under " << HALVOK5_FUZZ_DIR << "/corpus";
  for (const InputFile& f : seeds) {
    SCOPED_TRACE(f.path.string());
    FuzzCase c;
    ASSERT_TRUE(Decode(f, &c));
    c.via_file = true;
    EXPECT_EQ(CheckCase(c).problem, "");
  }
}

TEST(FuzzCorpus, SeededStructuredCasesAgreeWithReference) {
  std::mt19937_64 rng(5);
  for (int k = 0; k < 3000; ++k) {
    std::string bytes(1 + rng() % 1500, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    FuzzCase c;
    ASSERT_TRUE(BuildStructuredCase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c));
    CheckResult r = CheckCase(c);
    if (!r.problem.empty()) {
      ADD_FAILURE() << "structured case " << k << " (input " << Hex(bytes) << "):\n" << r.problem;
      return;
    }
  }
}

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
  fs::path path = fs::temp_directory_path() / ("halvok5-resource-" + std::to_string(::getpid()) + ".dat");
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
  for (char& ch : random_text) ch = static_cast<char>(1 + rng() % 255);  // no 0: the text ends at its first 0
  std::string one_char;
  while (one_char.size() < (2u << 20)) one_char += "\xD6\xD0";  // "zhong" repeated

  // A dictionary that lists "zhong zhong" with a list of long words that start
  // with the pair and never occur, and one whose header promises 2^32-1 entries.
  std::string list;
  for (int k = 0; k < 200; ++k) list += "\xD6\xD0\xD6\xD0" + std::string(30, static_cast<char>('a' + k % 26)) + "|";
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
  for (int k = 0; k < 4096; ++k) huge_total += "\xD6\x7F\xFF\xFF\xF0\xD0\xFF\xFF";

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
  while (one_char_dict.size() < (8u << 20)) one_char_dict += std::string("\xD6\0\0\0\x0B\xD0\xFF\xFF", 8);

  // "We are all the Chinese people" (GBK), and 100 KB of random bytes.
  const std::string short_text = "\xCE\xD2\xC3\xC7\xB6\xBC\xCA\xC7\xD6\xD0\xB9\xFA\xC8\xCB\xC3\xF1";
  std::string random_text(100000, '\0');
  for (char& ch : random_text) ch = static_cast<char>(1 + rng() % 255);  // no 0: the text ends at its first 0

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
    EXPECT_LE(ProductPeak(c.dict, c.text), MemoryBound(c.dict.size(), c.text.size())) << "in memory";
    EXPECT_LE(ProductPeakOnDisk(c.dict, c.text), MemoryBound(c.dict.size(), c.text.size())) << "on disk";
  }
}

}  // namespace
}  // namespace fuzzcheck
}  // namespace halvok5
