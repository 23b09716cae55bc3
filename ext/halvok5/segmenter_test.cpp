// SPDX-License-Identifier: MIT
// Named cases of the text scan, each checked on the product and the reference.
#include "segmenter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compare.h"
#include "dict_writer.h"
#include "reference_segmenter.h"
#include "seg_section.h"

namespace halvok5 {
namespace {

using testgen::Hex;

// GBK characters used below.
const std::string kWo = "\xCE\xD2";     // wo (I)
const std::string kShi = "\xCA\xC7";    // shi (is)
const std::string kZhong = "\xD6\xD0";  // zhong (middle)
const std::string kGuo = "\xB9\xFA";    // guo (country)
const std::string kRen = "\xC8\xCB";    // ren (person)
const std::string kHua = "\xBB\xB0";    // hua (speech)
const std::string kHe = "\xBA\xCD";     // he (and)
const std::string kMin = "\xC3\xF1";    // min (people)

uint16_t Ch(const std::string& c) {
  return static_cast<uint16_t>(static_cast<uint8_t>(c[0]) << 8 | static_cast<uint8_t>(c[1]));
}

// A dictionary in which only zhong has an entry; its table lists guo with the
// given flag and list.
std::string ZhongGuoDictionary(const std::string& list, uint8_t flag = 1) {
  DictModel m;
  m.lists.push_back(list);
  DictPair p;
  p.second = Ch(kGuo);
  p.flag = flag;
  p.list = 0;
  m.firsts.push_back(DictFirst{Ch(kZhong), {p}});
  return SerializeDictionary(m);
}

struct Case {
  const char* name;
  std::string dict;
  std::string text;
  bool oneword;
  std::string expected;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = testing::TempDir() + "segmenter_test_" + std::to_string(getpid()) + ".dat";
    EXPECT_EQ(Hex(testgen::ReferenceResult(path, c.dict, c.text, c.oneword)), Hex(c.expected));
    EXPECT_EQ(Hex(testgen::ProductResult(c.dict, c.text, c.oneword)), Hex(c.expected));
    EXPECT_EQ(Hex(testgen::ProductFileResult(path, c.dict, c.text, c.oneword)), Hex(c.expected));
    std::remove(path.c_str());
  }
}

TEST(Segmenter, ListWordsThenPairWordsThenCharacters) {
  std::string d = ZhongGuoDictionary(kZhong + kGuo + kRen + "|" + kZhong + kGuo + kHua + "|");
  std::string text = kWo + kShi + kZhong + kGuo + kRen;
  RunCases({
      {"oneword", d, text, true,
       " " + kZhong + kGuo + kRen + " " + kZhong + kGuo + " " + kWo + " " + kShi + " " + kZhong +
           " " + kGuo + " " + kRen},
      {"no oneword", d, text, false, " " + kZhong + kGuo + kRen + " " + kZhong + kGuo},
  });
}

TEST(Segmenter, ScanRules) {
  std::string d = ZhongGuoDictionary(kZhong + kGuo + kRen + "|");
  RunCases({
      {"ascii splits the pair", d, kZhong + "a" + kGuo, true, " " + kZhong + " " + kGuo},
      {"one character", d, kZhong, true, " " + kZhong},
      {"pair met twice adds once", d, kZhong + kGuo + kHe + kZhong + kGuo + kRen, false,
       " " + kZhong + kGuo + kRen + " " + kZhong + kGuo},
      {"repeated character once", d, kRen + kRen + kRen, true, " " + kRen},
      {"space splits pairs", d, kZhong + kGuo + " " + kRen, false, " " + kZhong + kGuo},
      {"empty text", d, "", true, ""},
      {"ascii only", d, "hello world", true, ""},
      {"text ends at its first 0", d, kZhong + std::string(1, '\0') + kGuo + kRen, true,
       " " + kZhong},
      {"word only after the 0 is not in the text", d,
       kZhong + kGuo + std::string(1, '\0') + kZhong + kGuo + kRen, false, " " + kZhong + kGuo},
      {"lone lead byte at the end", d, kZhong + kGuo + "\xB0", true,
       " " + kZhong + kGuo + " " + kZhong + " " + kGuo},
      {"lone lead byte alone", d, "\xB0", true, ""},
  });
}

// The text is read only within the length given: each case's bytes sit in a
// heap block of exactly their size (a read past it faults under the address
// sanitizer), and then before a byte that would go on a character or a pair,
// which must change nothing.
TEST(Segmenter, ReadsOnlyTheLengthGiven) {
  std::string d = ZhongGuoDictionary(kZhong + kGuo + kRen + "|");
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"ends in a pair", kWo + kZhong + kGuo},
      {"ends in a lead byte", kZhong + kGuo + "\xB0"},
      {"ends in a character after ascii", "a" + kZhong},
      {"ends in ascii after a character", kZhong + "a"},
      {"one lead byte", "\xB0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool oneword : {false, true}) {
      const std::string expected = testgen::ProductResult(d, c.text, oneword);
      std::unique_ptr<char[]> exact(new char[c.text.size()]);
      std::memcpy(exact.get(), c.text.data(), c.text.size());
      DictFile f;
      f.OpenBytes(std::vector<uint8_t>(d.begin(), d.end()));
      EXPECT_EQ(Hex(Segment(exact.get(), c.text.size(), f, oneword)), Hex(expected));
      const std::string followed = c.text + kRen + kRen;
      DictFile g;
      g.OpenBytes(std::vector<uint8_t>(d.begin(), d.end()));
      EXPECT_EQ(Hex(Segment(followed.data(), c.text.size(), g, oneword)), Hex(expected));
    }
  }
}

TEST(Segmenter, WordListRules) {
  std::string text = kWo + kShi + kZhong + kGuo + kRen;
  const std::string zgr = kZhong + kGuo + kRen;
  RunCases({
      {"question marks dropped", ZhongGuoDictionary(kZhong + "?" + kGuo + kRen + "|", 0), text,
       false, " " + zgr},
      {"last word without bar", ZhongGuoDictionary(kZhong + kGuo + "|" + zgr, 0), text, false,
       " " + kZhong + kGuo},
      {"duplicate word twice", ZhongGuoDictionary(zgr + "|" + zgr + "|", 0), text, false,
       " " + zgr + " " + zgr},
      {"40-byte word ends the list",
       ZhongGuoDictionary(kZhong + kGuo + "|" + std::string(40, 'x') + "|" + zgr + "|", 0), text,
       false, " " + kZhong + kGuo},
      {"39-byte word is fine", ZhongGuoDictionary(std::string(39, 'x') + "|" + zgr + "|", 0), text,
       false, " " + zgr},
      {"bar inside a character splits it", ZhongGuoDictionary("\x83|" + kZhong + "|", 0),
       "\x83\x7C" + kZhong + kGuo, false, " \x83 " + kZhong},
      {"word found anywhere in the text", ZhongGuoDictionary(kMin + "|", 0),
       kMin + "a" + kZhong + kGuo, false, " " + kMin},
      {"flag 0 and no list", ZhongGuoDictionary("", 0), text, false, ""},
  });
}

TEST(Segmenter, SubstringTestsCrossEntries) {
  // Later pairs' words that occur inside an entry already found are not added.
  DictModel m;
  m.lists.push_back(kZhong + kGuo + kRen + kMin + "|");
  m.lists.push_back(kZhong + kGuo + kRen + "|" + kGuo + kRen + "|");
  DictPair zg{Ch(kGuo), 0, 0};
  DictPair gr{Ch(kRen), 0, 1};
  m.firsts.push_back(DictFirst{Ch(kZhong), {zg}});
  m.firsts.push_back(DictFirst{Ch(kGuo), {gr}});
  std::string d = SerializeDictionary(m);
  RunCases({{"inside a longer entry", d, kZhong + kGuo + kRen + kMin, false,
             " " + kZhong + kGuo + kRen + kMin}});
}

TEST(Segmenter, StoredOffsets) {
  auto with = [](uint32_t raw, uint8_t flag) {
    DictModel m;
    DictPair p{Ch(kGuo), flag, kNoList, true, raw};
    m.firsts.push_back(DictFirst{Ch(kZhong), {p}});
    return SerializeDictionary(m);
  };
  std::string text = kZhong + kGuo;
  RunCases({
      {"0xFFFFFFFF is not found, flag and all", with(0xFFFFFFFFu, 1), text, false, ""},
      {"offset 1 is no list", with(1, 1), text, false, " " + kZhong + kGuo},
      // From offset 0 the list reads the header bytes "HLVK" 00: no '|' before the 0.
      {"offset 0 reads from the start", with(0, 1), text, false, " " + kZhong + kGuo},
  });
}

// A text of thousands of distinct pairs, as a long text meets, looked up in
// two large tables of one alignment, where some seconds are listed twice
// (the first entry wins) and some pairs carry lists.
TEST(Segmenter, ManyPairsInLargeTables) {
  DictModel m;
  std::string text;
  for (const std::string& first : {kZhong, kGuo}) {
    DictFirst table{Ch(first), {}};
    uint32_t k = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
      for (int trail = 0xA1; trail <= 0xFE; ++trail, ++k) {
        const uint16_t second = static_cast<uint16_t>(lead << 8 | trail);
        DictPair p{second, static_cast<uint8_t>(k % 3 == 0), kNoList};
        if (k % 7 == 0) {
          p.list = static_cast<int32_t>(m.lists.size());
          const std::string pair =
              first + std::string{static_cast<char>(lead), static_cast<char>(trail)};
          m.lists.push_back(pair + kRen + "|" + pair + kMin + "|");
        }
        table.pairs.push_back(p);
        if (k % 5 == 0) table.pairs.push_back(DictPair{second, 1, kNoList});
      }
    }
    m.firsts.push_back(table);
  }
  for (const std::string& first : {kZhong, kGuo})
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
      for (int trail = 0xA1; trail <= 0xFE; trail += 1 + (lead & 1))
        text += first + std::string{static_cast<char>(lead), static_cast<char>(trail)} +
                (trail % 11 == 0 ? kRen : std::string(" "));
  const std::string dict = SerializeDictionary(m);
  const std::string path =
      testing::TempDir() + "segmenter_many_pairs_" + std::to_string(getpid()) + ".dat";
  const std::string expected = testgen::ReferenceResult(path, dict, text, true);
  EXPECT_GT(expected.size(), 1000u);
  EXPECT_EQ(Hex(testgen::ProductResult(dict, text, true)), Hex(expected));
  EXPECT_EQ(Hex(testgen::ProductFileResult(path, dict, text, true)), Hex(expected));
  std::remove(path.c_str());
}

TEST(Segmenter, FirstEntryWins) {
  DictModel m;
  m.firsts.push_back(DictFirst{Ch(kZhong), {DictPair{Ch(kGuo), 0}}});
  m.firsts.push_back(DictFirst{Ch(kZhong), {DictPair{Ch(kGuo), 1}}});
  m.firsts.push_back(DictFirst{Ch(kGuo), {DictPair{Ch(kRen), 1}, DictPair{Ch(kRen), 0}}});
  RunCases(
      {{"both tables", SerializeDictionary(m), kZhong + kGuo + kRen, false, " " + kGuo + kRen}});
}

}  // namespace
}  // namespace halvok5

namespace halvok5 {
namespace {

TEST(Segmenter, LargeFirstLevelTableReadInChunks) {
  // 300,000 unsorted entries of other characters (2.4 MB of table, more than
  // the reader takes in one piece), then the one the text needs.
  DictModel m;
  for (uint32_t k = 0; k < 300000; ++k)
    m.firsts.push_back(DictFirst{static_cast<uint16_t>(0x8140 + (k * 7919) % 0x4000), {}});
  m.firsts.push_back(DictFirst{Ch(kZhong), {DictPair{Ch(kGuo), 1}}});
  m.firsts.push_back(DictFirst{Ch(kRen), {DictPair{Ch(kMin), 1}}});
  std::string d = SerializeDictionary(m);
  RunCases({{"found at the end", d, kZhong + kGuo + kRen + kMin, false,
             " " + kZhong + kGuo + " " + kRen + kMin}});
}

}  // namespace
}  // namespace halvok5

namespace halvok5 {
namespace {

TEST(Segmenter, HolesOfSparseFilesAreSkippedNotMissed) {
  // A first-level table of 400,001 entries: 400,000 all-zero ones, left as a
  // hole of a sparse file, then the one for zhong; its table lists guo.
  const uint64_t holes = 400000;
  const uint64_t entry_at = kFirstTableOffset + kFirstEntrySize * holes;
  const uint64_t table_at = entry_at + kFirstEntrySize;
  auto code = [](const std::string& ch) {
    return static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) << 8 | static_cast<uint8_t>(ch[1]));
  };
  std::string head("HLVK\0\0\1", 7);
  PutBig32(&head, holes + 1);
  std::string entry, second;
  FirstEntry{code(kZhong), static_cast<uint32_t>(table_at), 1}.EncodeTo(&entry);
  SecondEntry{code(kGuo), kNoWordList, 1}.EncodeTo(&second);
  std::string path = testing::TempDir() + "segmenter_sparse_" + std::to_string(getpid()) + ".dat";
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fwrite(head.data(), 1, head.size(), fp);
  fseeko(fp, static_cast<off_t>(entry_at), SEEK_SET);  // the gap stays a hole
  std::fwrite(entry.data(), 1, entry.size(), fp);
  std::fwrite(second.data(), 1, second.size(), fp);
  std::fclose(fp);

  std::string text = kZhong + kGuo;
  DictFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  EXPECT_EQ(Hex(Segment(text.data(), text.size(), f, false, ReadMode::kTables)),
            Hex(" " + kZhong + kGuo));
  std::string want;
  ASSERT_TRUE(reference::SegmentFile(text, path.c_str(), false, &want));
  EXPECT_EQ(Hex(want), Hex(" " + kZhong + kGuo));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace halvok5

namespace halvok5 {
namespace {

TEST(Segmenter, ListsThatOverlapInTheFile) {
  // One list, and pairs whose word-list offsets point into it: at its start,
  // inside a word, right after a '|', at a '?' and at its final 0. Each list
  // read from such an offset shares the rest of the first one.
  const std::string words[] = {kZhong + kGuo, kGuo + kRen, kRen + kMin, kMin + kHua, kHua + kHe};
  std::string list;
  for (const std::string& w : words) list += w + (w == words[2] ? "?|" : "|");
  const uint16_t seconds[] = {Ch(kWo),  Ch(kShi), Ch(kZhong), Ch(kGuo),
                              Ch(kRen), Ch(kMin), Ch(kHua)};
  DictModel m;
  m.lists.push_back(list);
  DictFirst first{Ch(kHe), {}};
  for (uint16_t s : seconds) first.pairs.push_back(DictPair{s, 0, kNoList, true, 0});
  m.firsts.push_back(first);
  const uint32_t list_at = 11 + 8 + 9 * 7;  // after the header and both tables
  const uint32_t offsets[] = {list_at + 5,
                              list_at + 1,
                              list_at + 10,
                              list_at + 14,
                              list_at + 15,
                              list_at,
                              list_at + static_cast<uint32_t>(list.size())};
  for (size_t k = 0; k < 7; ++k) m.firsts[0].pairs[k].raw_offset = offsets[k];
  std::string d = SerializeDictionary(m);
  ASSERT_EQ(d.substr(list_at, list.size()), list);

  // Every pair of he with the characters above, in an order that reads the
  // inner offsets before the list's start.
  std::string text;
  for (const std::string& c : {kWo, kShi, kZhong, kGuo, kRen, kMin, kHua}) text += kHe + c + "a";
  text += kZhong + kGuo + kRen + kMin + kHua + kHe;  // where the words occur
  std::string path = testing::TempDir() + "segmenter_overlap_" + std::to_string(getpid()) + ".dat";
  std::string want = testgen::ReferenceResult(path, d, text, false);
  EXPECT_NE(want, "");
  EXPECT_EQ(Hex(testgen::ProductResult(d, text, false)), Hex(want));
  EXPECT_EQ(Hex(testgen::ProductFileResult(path, d, text, false)), Hex(want));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace halvok5

namespace halvok5 {
namespace {

// A text long enough that the call copies the whole of a file that ends in a
// segmentation section of 64 KiB: the copy stops at the section when the
// footer places it (a list offset pointing into the section is still read
// there), and takes the file whole when the footer is damaged. The answers
// are the same either way.
TEST(Segmenter, CopyStopsAtTheSegmentationSection) {
  const std::string section_list = kRen + kMin + kHua + "|" + std::string(1, '\0');
  auto dictionary = [&](uint32_t section_list_at) {
    DictModel m = GroupWordsByFirstPair({kZhong + kGuo, kZhong + kGuo + kRen, kGuo + kRen});
    m.firsts.push_back(
        DictFirst{Ch(kRen), {DictPair{Ch(kMin), 1, kNoList, true, section_list_at}}});
    return SerializeDictionary(m);
  };
  const std::string head = dictionary(0);
  const size_t section_bytes = 64 << 10;
  const uint32_t list_at = static_cast<uint32_t>(head.size() + section_bytes - section_list.size());
  ASSERT_EQ(dictionary(list_at).size(), head.size());
  std::string section(kSegMagic, sizeof kSegMagic);
  section += std::string(kSegHeaderSize - sizeof kSegMagic, '\0');
  section += std::string(section_bytes - section.size() - section_list.size(), 'x') + section_list;
  std::string footer(kSegFooterMagic, sizeof kSegFooterMagic);
  PutBig32(&footer, static_cast<uint32_t>(section.size()));
  PutBig32(&footer, 0);
  const std::string good = dictionary(list_at) + section + footer;
  std::string bad_footer = good;
  bad_footer[good.size() - kSegFooterSize] = 'X';

  std::string text;
  while (text.size() * 64 < good.size()) text += kZhong + kGuo + kRen + kMin + kHua + "a";
  struct Case {
    const char* name;
    std::string dict;
    uint64_t min_read, max_read;
  } cases[] = {{"valid section", good, head.size(), head.size() + 1024},
               {"damaged footer", bad_footer, good.size(), 2 * good.size()}};
  std::string path = testing::TempDir() + "segmenter_section_" + std::to_string(getpid()) + ".dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string want = testgen::ReferenceResult(path, c.dict, text, false);
    EXPECT_NE(want.find(kRen + kMin + kHua), std::string::npos);
    DictFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    EXPECT_EQ(Hex(Segment(text.data(), text.size(), f, false)), Hex(want));
    EXPECT_GE(f.bytes_read(), c.min_read);
    EXPECT_LE(f.bytes_read(), c.max_read);
    EXPECT_EQ(Hex(testgen::ProductResult(c.dict, text, false)), Hex(want));
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace halvok5

namespace halvok5 {
namespace {

// 20,000 one-entry tables 10 bytes apart, so that their starts take every
// place within a 9-byte entry: the sweep passes over them once per place, and
// reads them once, in one read.
TEST(Segmenter, TablesAtEveryAlignmentAreReadOnce) {
  const uint32_t firsts = 20000;
  const uint32_t tables_at = 11 + 8 * firsts;
  std::string d("HLVK\0\0\1", 7);
  PutBig32(&d, firsts);
  auto ch = [](uint32_t k) {  // distinct double-byte characters
    return static_cast<uint16_t>((0x81 + k / 190) << 8 | (0x40 + k % 190));
  };
  for (uint32_t k = 0; k < firsts; ++k) FirstEntry{ch(k), tables_at + 10 * k, 1}.EncodeTo(&d);
  for (uint32_t k = 0; k < firsts; ++k) {
    SecondEntry{ch(k + 1), kNoWordList, 1}.EncodeTo(&d);
    d += 'x';
  }
  std::string text, want;
  for (uint32_t k = 0; k < firsts; ++k) {  // enough pairs to sort them by radix
    const char pair[] = {static_cast<char>(ch(k) >> 8), static_cast<char>(ch(k)),
                         static_cast<char>(ch(k + 1) >> 8), static_cast<char>(ch(k + 1)), 'a'};
    text.append(pair, 5);
    want += " " + std::string(pair, 4);
  }
  std::string path = testing::TempDir() + "segmenter_aligned_" + std::to_string(getpid()) + ".dat";
  FILE* fp = std::fopen(path.c_str(), "wb");
  ASSERT_NE(fp, nullptr);
  std::fwrite(d.data(), 1, d.size(), fp);
  std::fclose(fp);
  DictFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  EXPECT_TRUE(Segment(text.data(), text.size(), f, false, ReadMode::kTables) == want);
  EXPECT_LE(f.bytes_read(), d.size() + 1024);
  EXPECT_LE(f.read_calls(), 4u);  // word_total, the first-level table, the tables, the footer
  std::remove(path.c_str());
}

}  // namespace
}  // namespace halvok5
