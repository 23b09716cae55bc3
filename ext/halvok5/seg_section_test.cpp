// SPDX-License-Identifier: MIT
#include "seg_section.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cutter.h"
#include "dict_commands.h"
#include "seg_section_tool.h"

namespace halvok5 {
namespace {

// Words of several buckets: single characters, ASCII, tags, frequency 0, a
// word given twice (the Han characters for "middle", "country", "person").
const std::string kZhong = "\xE4\xB8\xAD", kGuo = "\xE5\x9B\xBD", kRen = "\xE4\xBA\xBA";
const struct {
  std::string word;
  uint64_t freq;
  std::string tag;
} kLines[] = {
    {kZhong, 50, "f"},
    {kZhong + kGuo, 30, "ns"},
    {kZhong + kGuo + kRen, 5, "n"},
    {kGuo, 20, ""},
    {kGuo + kRen, 0, ""},
    {kRen, 40, "n"},
    {"A" + kGuo, 3, "n"},
    {"AB", 2, "eng"},
    {kZhong + kGuo, 31, "n"},  // given again: this line's frequency and tag count
};
const std::string kText = "AB" + kZhong + kGuo + kRen + " x" + kGuo + kRen + "A" + kGuo;

std::string SectionBytes() {
  SegSectionBuilder b;
  for (const auto& l : kLines) EXPECT_TRUE(b.Add(l.word, l.freq, l.tag));
  return std::string("HLVK\0\0\1\0\0\0\0", 11) + b.Serialize();
}

std::unique_ptr<DictFile> FileOf(const std::string& bytes) {
  auto f = std::make_unique<DictFile>();
  f->OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return f;
}

TEST(SegSection, WalkGivesBackEveryWordInByteOrderWithTheLastLineOfEach) {
  auto f = FileOf(SectionBytes());
  std::vector<std::tuple<std::string, uint64_t, std::string>> got;
  SegWalk w = WalkSegSection(*f, [&](std::string_view word, uint64_t freq, std::string_view tag) {
    got.emplace_back(std::string(word), freq, std::string(tag));
  });
  ASSERT_EQ(w.status, SegStatus::kOk) << w.problem;
  const std::vector<std::tuple<std::string, uint64_t, std::string>> want = {
      {"AB", 2, "eng"},
      {"A" + kGuo, 3, "n"},
      {kZhong, 50, "f"},
      {kZhong + kGuo, 31, "n"},
      {kZhong + kGuo + kRen, 5, "n"},
      {kRen, 40, "n"},
      {kGuo, 20, ""},
      {kGuo + kRen, 0, ""}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(w.total, 50u + 30 + 5 + 20 + 0 + 40 + 3 + 2 + 31);  // every line, as jieba adds them
  EXPECT_EQ(w.words, 8u);
  EXPECT_EQ(w.characters, 4u);
  EXPECT_EQ(w.zero_freq, 1u);
}

TEST(SegSection, RefusesWhatItCannotHold) {
  SegSectionBuilder b;
  EXPECT_FALSE(b.Add("", 1, ""));
  EXPECT_FALSE(b.Add("\xFF", 1, ""));
  EXPECT_FALSE(b.Add(std::string("a\0b", 3), 1, ""));
  EXPECT_FALSE(b.Add(std::string(33, 'b'), 1, ""));
  EXPECT_TRUE(b.Add(std::string(32, 'b'), 1, ""));
  EXPECT_FALSE(b.Add("a" + std::string(64 * 3, '\xE4'), 1, ""));  // not UTF-8 either way
  EXPECT_FALSE(b.Add("a", 1, std::string(256, 'n')));
  EXPECT_EQ(b.words(), 1u);
}

TEST(SegSection, AFileWithoutFooterHasNoSection) {
  for (const std::string& bytes :
       {std::string(), std::string("HLVK\0\0\1\0\0\0\0", 11), std::string(100, 'x')}) {
    auto f = FileOf(bytes);
    SegSection s;
    std::string why;
    EXPECT_EQ(s.Open(*f, &why), SegStatus::kAbsent);
  }
}

// One defect each: the answer is "no section", "damaged", or tokens that
// cover the text; never a read out of bounds (the sanitizer builds run this).
void ExpectSafe(const std::string& bytes, int* damaged_seen) {
  auto file = FileOf(bytes);
  const DictFile& f = *file;
  SegSection s;
  std::string why;
  if (s.Open(f, &why) != SegStatus::kOk) {
    ++*damaged_seen;
    return;
  }
  CharText t;
  DecodeUtf8(kText, &t);
  if (!s.Load(f, BlockCharacters(t))) {
    ++*damaged_seen;
    return;
  }
  bool damaged = false;
  for (bool search : {false, true}) {
    const Vec<Token> tokens = Cut(t, s, search, &damaged);
    if (search) continue;
    size_t at = 0;
    for (const Token& tok : tokens) {
      ASSERT_EQ(tok.offset, at);
      ASSERT_GT(tok.length, 0u);
      at += tok.length;
    }
    ASSERT_EQ(at, kText.size());
  }
  if (damaged) ++*damaged_seen;
  for (uint32_t k = 0; k < s.bucket_count(); ++k) (void)s.BucketAt(k);
  SegWalk w = WalkSegSection(f, nullptr);
  (void)w;
}

TEST(SegSection, EveryByteChangedOrCutGivesNoSectionDamageOrACover) {
  const std::string good = SectionBytes();
  int damaged = 0;
  for (size_t p = 0; p < good.size(); ++p) {
    for (int v : {0x00, 0xFF, good[p] ^ 0x01, good[p] ^ 0x80}) {
      std::string bad = good;
      bad[p] = static_cast<char>(v);
      SCOPED_TRACE(testing::Message() << "byte " << p << " = " << v);
      ExpectSafe(bad, &damaged);
    }
  }
  for (size_t n = 0; n < good.size(); ++n) ExpectSafe(good.substr(0, n), &damaged);
  EXPECT_GT(damaged, 0);
}

// Where the parts of a section's bytes begin (as offsets in the file).
struct Parts {
  size_t section, table, records, list;
};
Parts PartsOf(const std::string& bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  Parts r;
  r.section = bytes.size() - kSegFooterSize - GetBig(p + bytes.size() - 8, 4);
  r.table = r.section + kSegHeaderSize;
  r.records = r.table + kSegCharSize * GetBig(p + r.section + 20, 4);
  r.list = r.records + GetBig(p + r.section + 24, 4);
  return r;
}

TEST(SegSection, TheIndexHoldsOnlyBlockWordsWithAFrequency) {
  const std::string bytes = SectionBytes();
  const Parts at = PartsOf(bytes);
  auto f = FileOf(bytes);
  SegSection s;
  std::string why;
  ASSERT_EQ(s.Open(*f, &why), SegStatus::kOk) << why;
  ASSERT_TRUE(s.ValidateTable(&why)) << why;
  // A, middle, person, country; none for "country person" (frequency 0),
  // whose first character keeps a record for its own word.
  std::vector<uint32_t> firsts;
  for (uint32_t k = 0; k < s.bucket_count(); ++k) firsts.push_back(s.BucketAt(k).first);
  EXPECT_EQ(firsts, (std::vector<uint32_t>{'A', 0x4E2D, 0x4EBA, 0x56FD}));
  ASSERT_TRUE(s.Load(*f, firsts));
  CharRecord zhong, guo;
  ASSERT_TRUE(s.BucketOf(0x4E2D, &zhong));
  EXPECT_EQ(zhong.freq(), 50u);
  EXPECT_EQ(zhong.pairs(), 1u);
  const uint8_t *b, *e;
  bool damaged = false;
  ASSERT_TRUE(zhong.FindPair(0x56FD, &b, &e, &damaged));
  uint64_t pair_freq = 0;
  Vec<GroupWord> words;
  ASSERT_TRUE(DecodeGroup(b, e, &pair_freq, &words));
  EXPECT_EQ(pair_freq, 31u);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].n, 1u);
  EXPECT_EQ(GetBig(words[0].units, 2), 0x4EBAu);
  EXPECT_EQ(words[0].freq, 5u);
  ASSERT_TRUE(s.BucketOf(0x56FD, &guo));
  EXPECT_EQ(guo.pairs(), 0u);
  EXPECT_FALSE(guo.FindPair(0x4EBA, &b, &e, &damaged));
  EXPECT_FALSE(damaged);
  // Records: A (head, pairs B and country, their frequencies), middle (head,
  // one pair, its frequency, "person" after it), person and country (heads).
  EXPECT_EQ(at.list - at.records, (6u + 2 * 6 + 2) + (6 + 6 + 1 + 4) + 6 + 6);
}

// Characters U+4E00 on, each with a record of 72 bytes: the
// character and five words of two characters after it.
std::string SpacedRecordsSection(uint32_t chars) {
  SegSectionBuilder b;
  for (uint32_t i = 0; i < chars; ++i) {
    std::string c;
    AppendUtf8(0x4E00 + i, &c);
    EXPECT_TRUE(b.Add(c, i + 1, ""));
    for (uint32_t k = 1; k <= 5; ++k) {
      std::string w = c;
      AppendUtf8(0x4E00 + (i + k) % chars, &w);
      AppendUtf8(0x4E00 + (i + 2 * k) % chars, &w);
      EXPECT_TRUE(b.Add(w, 1000 + k, ""));
    }
  }
  return std::string("HLVK\0\0\1\0\0\0\0", 11) + b.Serialize();
}

TEST(SegSection, LoadReadsRecordsLessThan4KBApartWithOneReadAndAllWithOne) {
  constexpr uint32_t kChars = 3000;
  char path[] = "/tmp/seg_section_test.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path, std::ios::binary) << SpacedRecordsSection(kChars);
  const struct {
    uint32_t every;  // the characters loaded: U+4E00 + every * k
    uint64_t calls;
    bool whole;
  } kCases[] = {
      {kChars, 1, false},  // one record
      {40, 1, false},      // 2.8 KB apart: one run, up to the last record loaded
      {57, 1, false},      // 4,032 bytes apart: still one run
      {64, 47, false},     // 4,536 bytes apart: a read each
      {200, 15, false},    // about 14 KB apart: a read each
      {1, 1, true},
  };
  for (const auto& c : kCases) {
    DictFile f;
    ASSERT_TRUE(f.Open(path));
    SegSection s;
    std::string why;
    ASSERT_EQ(s.Open(f, &why), SegStatus::kOk) << why;
    uint64_t records = 0;
    for (uint32_t k = 0; k < s.bucket_count(); ++k) records += s.BucketAt(k).bytes;
    std::vector<uint32_t> firsts;
    for (uint32_t i = 0; i < kChars; i += c.every) firsts.push_back(0x4E00 + i);
    const uint64_t bytes = f.bytes_read(), calls = f.read_calls();
    ASSERT_TRUE(s.Load(f, firsts));
    SCOPED_TRACE(c.every);
    EXPECT_EQ(f.bytes_read() - bytes == records, c.whole);
    EXPECT_EQ(f.read_calls() - calls, c.calls);
    for (uint32_t i = 0; i < kChars; ++i) {
      CharRecord r;
      const bool loaded = i % c.every == 0;
      ASSERT_EQ(s.BucketOf(0x4E00 + i, &r), loaded) << i;
      if (!loaded) continue;
      EXPECT_EQ(r.freq(), i + 1u);
      EXPECT_EQ(r.pairs(), 5u);
    }
  }
  unlink(path);
}

TEST(SegSection, CheckFindsAnIndexThatDiffersFromTheList) {
  const std::string good = SectionBytes();
  const Parts at = PartsOf(good);
  // The frequency of "middle" alone (the first bytes of its record) changed.
  CharRecord r;
  auto f = FileOf(good);
  SegSection s;
  std::string why;
  ASSERT_EQ(s.Open(*f, &why), SegStatus::kOk);
  uint32_t k = 0;
  while (s.BucketAt(k).first != 0x4E2D) ++k;
  std::string bad = good;
  bad[at.records + s.BucketAt(k).offset + 5] ^= 1;
  SegWalk w = WalkSegSection(*FileOf(bad), nullptr);
  EXPECT_EQ(w.status, SegStatus::kDamaged);
  EXPECT_EQ(w.problem,
            "the index of the segmentation section does not match its word list at U+4E2D");
  // Two words of the list swapped.
  bad = good;
  const size_t first = at.list, second = first + 1 + 2 + 7 + 3;  // "AB 2 eng"
  std::swap_ranges(bad.begin() + first, bad.begin() + second, bad.begin() + second);
  w = WalkSegSection(*FileOf(bad), nullptr);
  EXPECT_EQ(w.status, SegStatus::kDamaged);
  EXPECT_NE(w.problem, "");
}

TEST(SegSection, AFileOfTheEarlierLayoutIsToBeRebuilt) {
  std::string bytes = SectionBytes();
  bytes.replace(bytes.size() - kSegFooterSize, 8, "HLVKCUT1");
  auto f = FileOf(bytes);
  SegSection s;
  std::string why;
  EXPECT_EQ(s.Open(*f, &why), SegStatus::kDamaged);
  EXPECT_NE(why.find("rebuild it with halvok-dict"), std::string::npos) << why;
}

// halvok-dict build --section, then check, info and dump --section on the
// file and on a copy whose section is damaged.
TEST(SegSectionTool, BuildCheckInfoAndDumpCoverTheSection) {
  char dir_template[] = "/tmp/seg_section_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  {
    std::ofstream list(dir + "/words.txt");
    // zhongguo, zhong, A-share, AB
    list << "\xE4\xB8\xAD\xE5\x9B\xBD 30 ns\n\xE4\xB8\xAD 50\nA\xE8\x82\xA1 3 n\nAB\n";
  }
  std::ostringstream out, err;
  ASSERT_EQ(RunBuild({"--section", "-q", "-o", dir + "/w.dat", dir + "/words.txt"}, out, err),
            kExitOk)
      << err.str();
  std::ostringstream check;
  EXPECT_EQ(RunCheck({dir + "/w.dat"}, check, err), kExitOk) << check.str();
  EXPECT_NE(check.str().find("segmentation section: 4 words from 2 first characters, total 84,"),
            std::string::npos)
      << check.str();
  std::ostringstream info;
  EXPECT_EQ(RunInfo({dir + "/w.dat"}, info, err), kExitOk);
  EXPECT_NE(info.str().find("segmentation section: 4 words"), std::string::npos) << info.str();
  std::ostringstream dump;
  EXPECT_EQ(RunDump({"--section", dir + "/w.dat"}, dump, err), kExitOk);
  EXPECT_NE(dump.str().find(
                "\nAB 1\nA\xE8\x82\xA1 3 n\n\xE4\xB8\xAD 50\n\xE4\xB8\xAD\xE5\x9B\xBD 30 ns\n"),
            std::string::npos)
      << dump.str();

  // A word of the list no longer UTF-8: check reports the section as a problem.
  std::ifstream in(dir + "/w.dat", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // zhongguo's last character, its frequency and its tag
  const size_t tail = bytes.rfind(std::string("\xE5\x9B\xBD\0\0\0\0\0\x1E\x02ns", 12));
  ASSERT_NE(tail, std::string::npos);
  bytes[tail] = 'x';
  std::ofstream(dir + "/bad.dat", std::ios::binary) << bytes;
  std::ostringstream bad;
  EXPECT_EQ(RunCheck({dir + "/bad.dat"}, bad, err), kExitFailed);
  EXPECT_NE(
      bad.str().find("segmentation section: damaged: the segmentation section's word 3 is not a "
                     "word of at most 32 UTF-8 characters"),
      std::string::npos)
      << bad.str();
  std::ostringstream old;
  ASSERT_EQ(RunBuild({"--no-section", "-q", "-o", dir + "/old.dat", dir + "/words.txt"}, out, err),
            kExitOk);
  EXPECT_EQ(RunCheck({dir + "/old.dat"}, old, err), kExitOk);
  EXPECT_NE(old.str().find("segmentation section: none"), std::string::npos) << old.str();
  std::ostringstream none;
  EXPECT_EQ(RunDump({"--section", dir + "/old.dat"}, none, err), kExitFailed);
  // Words the tables cannot hold (single characters, ASCII): a file with the
  // section only, refused with --no-section.
  std::ofstream(dir + "/short.txt") << "\xE4\xB8\xAD 5\nAB 2\n";
  EXPECT_EQ(RunBuild({"--section", "-q", "-o", dir + "/short.dat", dir + "/short.txt"}, out, err),
            kExitOk);
  EXPECT_EQ(RunBuild({"--no-section", "-q", "-o", dir + "/none.dat", dir + "/short.txt"}, out, err),
            kExitFailed);
  for (const char* f : {"/words.txt", "/w.dat", "/bad.dat", "/old.dat", "/short.txt", "/short.dat"})
    std::remove((dir + f).c_str());
  rmdir(dir.c_str());
}

}  // namespace
}  // namespace halvok5
