// SPDX-License-Identifier: MIT
#include "dict_walker.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dict_compiler.h"
#include "dict_writer.h"
#include "generator.h"
#include "reference_segmenter.h"
#include "tool_test_util.h"

namespace halvok5 {
namespace {

using namespace tooltest;

// Dictionary files are built from models, or patched byte by byte, and walked; the statistics,
// reached pairs and defects are then compared with values known by other means. Those are the
// compiler's own counts, simple recounts, or the reference lookups. Many tests compute file
// offsets by hand and so depend on the layout: a 7-byte header, a 4-byte entry count, 8-byte
// first-level entries from offset 11, 9-byte pair entries, then the lists. Numbers are stored high
// byte first. A change to that layout has to be carried into these offsets as well.
uint16_t Code(const std::string& ch) {
  return static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) << 8 | static_cast<uint8_t>(ch[1]));
}

void Load(DictFile* f, const std::string& bytes) {
  f->OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Records what a walk reports so that a test can examine it afterwards. Pairs given one by one and
// pairs only counted as shared are kept apart; the total in the statistics is the sum of both.
class Collect : public WalkVisitor {
 public:
  // Detail is wanted for all defects, because the tests check the message texts as well as the
  // kinds.
  bool WantsDetail(Defect) override { return true; }
  void OnPair(const ReachedPair& p) override { pairs.push_back(p); }
  // Adds to the count instead of setting it, so several reports for one first character sum up.
  void OnSharedPairs(uint16_t first, uint64_t, uint64_t n) override { shared[first] += n; }
  std::map<uint16_t, uint64_t> shared;
  void OnDefect(Defect d, uint64_t, const std::string& what) override {
    defects[d].push_back(what);
  }
  std::vector<ReachedPair> pairs;
  std::map<Defect, std::vector<std::string>> defects;
};

// zhong guo (a word) with the list zhong guo ren |, and T xu shan in the list of xu shan.
DictModel SoundModel() {
  DictCompiler c;
  SkipReason r;
  c.Add(kZhong + kGuo, 1, &r);
  c.Add(kZhong + kGuo + kRen, 1, &r);
  c.Add("T" + kXu + kShan, 1, &r);
  return c.Model(ListOrder::kLongest);
}

// One first character with the given pairs and lists.
DictModel OneFirst(uint16_t first, std::vector<DictPair> pairs, std::vector<std::string> lists) {
  // Builds the model without DictCompiler, so it can hold what Add would refuse or never produce,
  // such as a repeated pair or a word containing the separator byte. A pair's list is an index
  // into lists.
  DictModel m;
  m.firsts.push_back(DictFirst{first, std::move(pairs)});
  m.lists = std::move(lists);
  return m;
}

DictPair Pair(uint16_t second, uint8_t flag, int32_t list) {
  DictPair p;
  p.second = second;
  p.flag = flag;
  p.list = list;
  return p;
}

// The offset goes into the file as given and not by way of a list index, so a pair can point into
// the middle of a list, past the end of the file or at a special value.
DictPair RawPair(uint16_t second, uint32_t offset) {
  DictPair p;
  p.second = second;
  p.flag = 1;
  p.raw = true;
  p.raw_offset = offset;
  return p;
}

void PutBE32(std::string* bytes, size_t at, uint32_t v) {
  // High byte first: k = 0 shifts by 24, k = 3 by 0, so 0x00FFFFFF is written as 00 FF FF FF. Four
  // bytes from at must already exist, since the string is not extended.
  for (int k = 0; k < 4; ++k) (*bytes)[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

TEST(DictWalker, SoundFileHasNoDefectsAndCountsWhatTheCompilerPlaced) {
  DictShape shape;
  DictCompiler c;
  SkipReason r;
  for (const std::string& w : {kZhong + kGuo, kZhong + kGuo + kRen, kZhong + kGuo + kRen + kMin,
                               "T" + kXu + kShan, kRen + kMin, kRen + kMin + kDui})
    c.Add(w, 1, &r);
  const std::string bytes = SerializeDictionary(c.Model(ListOrder::kLongest, &shape));
  DictFile f;
  Load(&f, bytes);
  DictWalker w(f);
  Collect v;
  w.Walk(&v);
  const WalkStats& s = w.stats();
  EXPECT_TRUE(v.defects.empty());
  EXPECT_EQ(s.problems + s.warnings, 0u);
  EXPECT_TRUE(s.our_header);
  EXPECT_EQ(s.format, 1u);
  EXPECT_EQ(s.file_size, bytes.size());
  EXPECT_EQ(s.first_chars, shape.first_chars);
  EXPECT_EQ(s.pairs, shape.pairs);
  EXPECT_EQ(s.pair_words, shape.pair_words);
  EXPECT_EQ(s.lists, shape.lists);
  EXPECT_EQ(s.list_words, shape.list_words);
  // Zhong guo has the longest list, with the words zhong guo ren (6 bytes) and zhong guo ren min
  // (8 bytes); the other two lists hold one word each.
  EXPECT_EQ(s.longest_list, 2u);
  EXPECT_EQ(s.longest_word, 8u);
  EXPECT_EQ(v.pairs.size(), shape.pairs);
  // Every byte is accounted for: header, tables, lists.
  EXPECT_EQ(11 + 8 * s.first_entries + s.table_bytes + s.list_bytes, bytes.size());
}

TEST(DictWalker, EachDefectIsNamed) {
  const uint16_t zhong = Code(kZhong), guo = Code(kGuo), ren = Code(kRen);
  const std::string sound = SerializeDictionary(SoundModel());
  const std::string list = kZhong + kGuo + kRen + "|";

  std::string foreign_model_bytes;
  {
    DictModel m = SoundModel();
    // Only the seven header bytes change. The tables and lists stay sound, so no other defect may
    // be reported.
    m.header = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    foreign_model_bytes = SerializeDictionary(m);
  }
  std::string version2;
  {
    DictModel m = SoundModel();
    m.header[6] = 2;
    version2 = SerializeDictionary(m);
  }
  std::string twice_first;
  {
    DictModel m = OneFirst(zhong, {Pair(guo, 1, kNoList)}, {});
    // A second first-level entry with the same code but its own table, which makes the character
    // itself the only duplicate.
    m.firsts.push_back(DictFirst{zhong, {Pair(ren, 1, kNoList)}});
    twice_first = SerializeDictionary(m);
  }
  std::string table_high = sound;
  PutBE32(&table_high, 12, 0x80000000u);  // addr of the first first-level entry
  // Removes the zero byte that closes the last list and the '|' before it, so the list runs into
  // the end of the file.
  std::string cut_list = sound.substr(0, sound.size() - 2);
  // The file built here is just 28 bytes long (11 + 8 + 9), so an offset more than 100 bytes
  // beyond the sound file's size lies well outside it.
  std::string past_end = SerializeDictionary(
      OneFirst(zhong, {RawPair(guo, static_cast<uint32_t>(sound.size() + 100))}, {}));

  // Expected is the exact set of defect kinds, so a file must be damaged in one way only. The
  // codes are picked for that: 0x4142 has a lead byte below 0x80 and 0xD600 a zero trail byte, so
  // a text scan never asks for them. 0x80A1 passes both of those tests, but 0x80 is no GBK lead
  // byte.
  struct Case {
    const char* what;
    std::string bytes;
    std::set<Defect> expected;
  } cases[] = {
      {"sound", sound, {}},
      {"foreign header", foreign_model_bytes, {Defect::kHeaderForeign}},
      {"unknown format version", version2, {Defect::kHeaderForeign}},
      {"first character twice", twice_first, {Defect::kFirstDuplicate}},
      {"first character ASCII",
       SerializeDictionary(OneFirst(0x4142, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kFirstUnreachable}},
      {"first trail byte 0",
       SerializeDictionary(OneFirst(0xD600, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kFirstUnreachable}},
      {"first character not GBK",
       SerializeDictionary(OneFirst(0x80A1, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kNotGbkChar}},
      {"second character twice",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 1, kNoList), Pair(guo, 0, 0)}, {list})),
       {Defect::kPairDuplicate}},
      {"second character ASCII",
       SerializeDictionary(OneFirst(zhong, {Pair(0x4142, 1, kNoList)}, {})),
       {Defect::kPairUnreachable}},
      {"pair stores 0xFFFFFFFF",
       SerializeDictionary(OneFirst(zhong, {RawPair(guo, 0xFFFFFFFFu)}, {})),
       {Defect::kPairDead}},
      {"list at 2^31",
       SerializeDictionary(OneFirst(zhong, {RawPair(guo, 0x80000000u)}, {})),
       {Defect::kListOffsetHigh}},
      {"list past the end", past_end, {Defect::kListNoEnd}},
      {"pair adds nothing",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, kNoList)}, {})),
       {Defect::kPairEmpty}},
      {"table at 2^31", table_high, {Defect::kTableOffsetHigh}},
      {"last list cut", cut_list, {Defect::kListNoEnd}},
      {"word of 40 bytes",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {std::string(40, 'a') + "|" + list})),
       {Defect::kListLongWord}},
      {"bytes after the last '|'",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {list + kZhong + kGuo})),
       {Defect::kListFragment}},
      {"trail byte 0x7C splits a word",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kYi + kZhong + kGuo + "|"})),
       {Defect::kListSplitChar}},
      {"'?' in a list",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kZhong + "?" + kGuo + kRen + "|"})),
       {Defect::kListIgnoredBytes}},
      {"empty word",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {"||" + list})),
       {Defect::kListEmptyWord}},
      {"word with a space",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kZhong + kGuo + " " + kRen + "|"})),
       {Defect::kListOddWord}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DictFile f;
    Load(&f, c.bytes);
    DictWalker w(f);
    Collect v;
    w.Walk(&v);
    std::set<Defect> got;
    for (const auto& d : v.defects) {
      got.insert(d.first);
      for (const std::string& m : d.second) EXPECT_FALSE(m.empty());
    }
    EXPECT_EQ(got, c.expected);
    uint64_t problems = 0;
    // Adds one for each expected kind that counts as a problem and nothing for warnings. This also
    // requires that a problem occurs only once in its file.
    for (Defect d : c.expected) problems += IsProblem(d);
    EXPECT_EQ(w.stats().problems, problems);
  }
}

TEST(DictWalker, TruncatedAndOverstatedTablesAreReported) {
  const std::string sound = SerializeDictionary(SoundModel());
  std::string big_total = sound;
  // Offset 7 holds the number of first-level entries. About 16.7 million entries of 8 bytes reach
  // far past the end of this small file.
  PutBE32(&big_total, 7, 0x00FFFFFFu);
  std::string big_num = sound;
  // The entry starts at 11 and its pair count sits 6 bytes in, at 17 and 18. FF FF claims 65535
  // pairs, or 589815 bytes of table.
  big_num[17] = big_num[18] = '\xFF';  // num of the first first-level entry
  struct Case {
    const char* what;
    std::string bytes;
    // The defects that must appear at least; others may come with them, since one cut can damage
    // several structures.
    std::set<Defect> must;
  } cases[] = {
      {"empty file", "", {Defect::kHeaderCut, Defect::kFirstTablePastEnd, Defect::kHeaderForeign}},
      {"header only", sound.substr(0, 8), {Defect::kHeaderCut, Defect::kFirstTablePastEnd}},
      {"cut after the first-level table", sound.substr(0, 11 + 16 + 4), {Defect::kTablePastEnd}},
      {"word_total overstated", big_total, {Defect::kFirstTablePastEnd}},
      {"num overstated", big_num, {Defect::kTablePastEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DictFile f;
    Load(&f, c.bytes);
    DictWalker w(f);
    Collect v;
    w.Walk(&v);
    for (Defect d : c.must) EXPECT_TRUE(v.defects.count(d)) << DefectLabel(d);
    EXPECT_GT(w.stats().problems, 0u);
  }
}

TEST(DictWalker, ListsSharingATailAreReadOnceAndCountedRight) {
  // One long list; pair k points at the start of its word k, so its list is
  // the words k.. of the long one. A last pair names the long list itself.
  const int kWords = 300;
  std::string list;
  std::vector<uint32_t> starts;
  for (int k = 0; k < kWords; ++k) {
    starts.push_back(static_cast<uint32_t>(list.size()));
    // The letter and the number make the words distinct, and the growing number of digits makes
    // their lengths vary, so the starts are recorded and not computed.
    list +=
        kZhong + kGuo + std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k) + "|";
  }
  // The lists follow the header, one first-level entry and kWords + 1 pairs.
  const uint32_t base = 11 + 8 + 9 * (kWords + 1);
  std::vector<DictPair> pairs;
  // Uses 90 trail bytes, A1 to FA, per lead byte: k = 0 gives B0A1, k = 90 gives B1A1 and k = 299
  // gives B3BE. The codes stay distinct, and the last pair's B5A1 lies beyond them.
  for (int k = 0; k < kWords; ++k)
    pairs.push_back(
        RawPair(static_cast<uint16_t>(0xB0A1 + (k / 90) * 0x100 + k % 90), base + starts[k]));
  pairs.push_back(Pair(0xB5A1, 0, 0));
  const std::string bytes = SerializeDictionary(OneFirst(Code(kZhong), pairs, {list}));
  // Confirms that base, here 11 + 8 + 2709 = 2728, is where the list really starts; the raw
  // offsets above rest on it.
  ASSERT_EQ(bytes.substr(base, list.size()), list);

  DictFile f;
  Load(&f, bytes);
  DictWalker w(f);
  // Walk accepts a null visitor; the statistics are gathered all the same.
  w.Walk(nullptr);
  const WalkStats& s = w.stats();
  EXPECT_EQ(s.problems + s.warnings, 0u);
  EXPECT_EQ(s.lists, static_cast<uint64_t>(kWords));  // the last pair shares the first offset
  // The list entered at word k holds 300 - k words, so the total is 300 + 299 + ... + 1 = 45150,
  // although the file stores only 300 words.
  EXPECT_EQ(s.list_words, static_cast<uint64_t>(kWords * (kWords + 1) / 2));
  EXPECT_EQ(s.longest_list, static_cast<uint64_t>(kWords));
  std::vector<std::string> tail;
  // Entering at word 298 must give just the last two words, ending in m298 and n299.
  w.lists().ForEachWord(base + starts[kWords - 2],
                        [&](const std::string& word) { tail.push_back(word); });
  EXPECT_EQ(tail, (std::vector<std::string>{
                      kZhong + kGuo + std::string(1, static_cast<char>('a' + (kWords - 2) % 26)) +
                          std::to_string(kWords - 2),
                      kZhong + kGuo + std::string(1, static_cast<char>('a' + (kWords - 1) % 26)) +
                          std::to_string(kWords - 1)}));
}

TEST(DictWalker, LongRunsOfIgnoredBytesAreSkippedAsTheReaderDrops) {
  const std::string list = std::string(5000, '?') + kZhong + kGuo + kRen + "|";
  DictModel m = OneFirst(Code(kZhong), {Pair(Code(kGuo), 0, 0)}, {list});
  const std::string bytes = SerializeDictionary(m);
  DictFile f;
  Load(&f, bytes);
  ListReader r(f);
  // The list is the last thing in the file, followed by its closing zero byte, hence the extra 1.
  const uint64_t at = bytes.size() - list.size() - 1;
  // One reader serves the four starts, so what it keeps from the first must not distort the later
  // ones. From at + 2500, for example, 2500 ignored bytes remain, and the single word is still
  // found.
  for (uint64_t start : {at, at + 1, at + 2500, at + 4999}) {
    SCOPED_TRACE(start);
    const ListSummary& s = r.Summary(start);
    EXPECT_EQ(s.words, 1u);
    EXPECT_EQ(s.ignored, at + 5000 - start);
    EXPECT_EQ(s.end, ListEnd::kZero);
  }
}

// Crafted files whose reachable pairs or list words grow with the square of
// their size: the walk's work (entries decoded, list bytes read) stays within
// a constant times the file, and its counts stay exact.
TEST(DictWalker, WorkIsBoundedByTheSizeOfTheFile) {
  const int kFirsts = 2000, kTable = 3000;
  // kFirsts first characters; the first one has a table of kTable pairs, each
  // with a two-word list; the others a table of one pair each (rewritten below).
  DictModel base;
  for (int k = 0; k < kFirsts; ++k) {
    DictFirst f;
    f.first = static_cast<uint16_t>(0x81A1 + (k / 90) * 0x100 + k % 90);
    const int n = k == 0 ? kTable : 1;
    for (int j = 0; j < n; ++j) {
      DictPair p = Pair(static_cast<uint16_t>(0x81A1 + (j / 90) * 0x100 + j % 90), 1, kNoList);
      // Only the first table's pairs get lists; the others merely supply entries that the
      // rewritten tables will run over.
      if (k == 0) {
        p.list = static_cast<int32_t>(base.lists.size());
        base.lists.push_back(kZhong + kGuo + "a|" + kZhong + kGuo + "b|");
      }
      f.pairs.push_back(p);
    }
    base.firsts.push_back(f);
  }
  const std::string plain = SerializeDictionary(base);
  const uint32_t table0 = 11 + 8 * kFirsts;
  // Changes the first-level entries only, so that table k starts step * k bytes after table0 and
  // claims num pairs. With step 9, the last table covers entries 1999 to 4998, which is exactly
  // the end of the 3000 + 1999 entries written. With step 0, 2000 characters share one table,
  // giving six million reachable pairs.
  auto rewrite = [&](uint32_t step, uint32_t num) {
    std::string b = plain;
    for (int k = 0; k < kFirsts; ++k) {
      PutBE32(&b, 11 + 8 * k + 1, table0 + step * k);
      b[11 + 8 * k + 6] = static_cast<char>(num >> 8);
      b[11 + 8 * k + 7] = static_cast<char>(num);
    }
    return b;
  };
  // One list of "ab|" words entered at every byte, and runs of '?' and '|'.
  auto lists_entered_midway = [&](const std::string& unit, int words) {
    std::string list;
    for (int k = 0; k < words; ++k) list += unit;
    // Each byte of the list gets its own pair of 9 bytes, so the list begins after that many
    // pairs. For "ab|" repeated 3000 times there are 9000 pairs, and pair j enters the list at
    // byte j.
    const uint32_t at = 11 + 8 + 9 * static_cast<uint32_t>(list.size());
    std::vector<DictPair> pairs;
    for (size_t j = 0; j < list.size(); ++j)
      pairs.push_back(RawPair(static_cast<uint16_t>(0x81A1 + (j / 90) * 0x100 + j % 90),
                              at + static_cast<uint32_t>(j)));
    // No pair names the list by index, yet it must be in the model, because the raw offsets point
    // into it.
    DictModel m = OneFirst(Code(kZhong), pairs, {list});
    return SerializeDictionary(m);
  };
  // Pairs reachable, counted table by table as the lookups see them.
  auto plain_pairs = [](const DictFile& f) {
    uint64_t pairs = 0;
    const uint64_t n = f.getValue(7, 4);
    for (uint64_t k = 0; k < n; ++k) {
      const uint64_t addr = f.getValue(11 + 8 * k + 1, 4), num = f.getValue(11 + 8 * k + 6, 2);
      std::set<uint16_t> seen;
      for (uint64_t j = 0; j < EntriesInFile(addr, num, 9, f.size()); ++j) {
        const uint64_t q = addr + 9 * j;
        // A lead byte below 0x80 or a zero trail byte never forms a character in the text scan, so
        // no lookup can ask for such an entry.
        if (f.ByteAt(q + 6) < 0x80 || f.ByteAt(q + 8) == 0) continue;
        // The insertion has to come before the offset test. The first entry for a character hides
        // later ones even when it stores kNotFound, so a later duplicate must not be counted.
        if (seen.insert(static_cast<uint16_t>(f.ByteAt(q + 6) << 8 | f.ByteAt(q + 8))).second &&
            f.getValue(q + 1, 4) != kNotFound)
          ++pairs;
      }
    }
    return pairs;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"every first character shares one table", rewrite(0, kTable)},
      {"each table starts one entry into the last", rewrite(9, kTable)},
      {"tables start one byte apart", rewrite(1, kTable)},
      {"a list of 'ab|' entered at every byte", lists_entered_midway("ab|", 3000)},
      {"runs of '?' and of '|' entered at every byte",
       lists_entered_midway(std::string(70, '?') + "x" + std::string(20, '|'), 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DictFile f;
    Load(&f, c.bytes);
    ASSERT_TRUE(f.LoadWhole());
    DictWalker w(f);
    Collect v;
    w.Walk(&v);
    const WalkStats& s = w.stats();
    EXPECT_EQ(s.pairs, plain_pairs(f));
    // The smallest case is the "ab|" list with one pair for each of its 9000 bytes. The bound
    // shows that the crafted files really are large enough to test the limits below.
    EXPECT_GE(s.pairs, 9000u);
    // Each entry of a table at most once for every offset modulo 9 it is read at.
    EXPECT_LE(w.entries_decoded(), s.table_bytes);
    // Reading the "ab|" list afresh from each of its 9000 bytes would cost about 40 million bytes,
    // while the limit for that file of some 90000 bytes is about 360000.
    EXPECT_LE(w.lists().bytes_read(), 4 * c.bytes.size());
    // The counts match lists read one by one from scratch.
    std::set<uint32_t> offsets;
    // Collects distinct offsets, because a list shared by many pairs counts once. Pairs without a
    // list, or pointing past the end, have nothing to read.
    for (const ReachedPair& p : v.pairs)
      if (p.list != kNoWordList && p.list < c.bytes.size()) offsets.insert(p.list);
    // A reader separate from the walker's own, so nothing the walk has kept can influence these
    // sums.
    ListReader plain_reader(f);
    uint64_t words = 0, empty = 0, ignored = 0;
    for (uint32_t o : offsets) {
      const ListSummary ls = plain_reader.Summary(o);
      words += ls.words;
      empty += ls.empty_words;
      ignored += ls.ignored;
    }
    EXPECT_EQ(s.lists, offsets.size());
    EXPECT_EQ(s.list_words, words);
    // Compares only whether the defect occurred, not how often.
    EXPECT_EQ(s.defects[static_cast<int>(Defect::kListEmptyWord)] > 0, empty > 0);
    EXPECT_EQ(s.defects[static_cast<int>(Defect::kListIgnoredBytes)] > 0, ignored > 0);
  }
}

// The walk reaches exactly the pairs the reference lookups find, with the same
// word-list offset and flag, and reads each list as the reference does.
TEST(DictWalker, AgreesWithTheReferenceLookupsOnGeneratedFiles) {
  TempDir dir;
  const std::string path = dir.File("gen.dat");
  testgen::Shape shape;
  shape.damage = 0.5;
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    testgen::Generator gen(seed, shape);
    const std::string bytes = gen.Dictionary();
    WriteFile(path, bytes);
    reference::Stream st;
    ASSERT_TRUE(reference::OpenStream(path.c_str(), &st));
    // The walker gets the same bytes from memory that the reference reads from disk.
    DictFile f;
    Load(&f, bytes);
    DictWalker w(f);
    Collect v;
    w.Walk(&v);

    std::map<uint32_t, ReachedPair> reached;
    for (const ReachedPair& p : v.pairs) {
      // Packs both characters into one key, the first in the high half: D6D0 with D0F4 gives
      // 0xD6D0D0F4.
      uint32_t key = static_cast<uint32_t>(p.first) << 16 | p.second;
      EXPECT_TRUE(reached.emplace(key, p).second) << "pair visited twice";
    }
    uint64_t shared = 0, shared_found = 0;
    for (const auto& e : v.shared) shared += e.second;
    // Shared pairs are not passed to OnPair, so the total is right only when their counts are
    // added.
    EXPECT_EQ(w.stats().pairs, v.pairs.size() + shared);
    // Every pair a text could ask for: each first character of the table with
    // each second character of any table (both as the scan passes them).
    const uint32_t word_total = reference::getValue(st, 7, 4);
    std::set<uint16_t> firsts, seconds;
    for (uint64_t k = 0; k < EntriesInFile(11, word_total, 8, bytes.size()); ++k) {
      firsts.insert(static_cast<uint16_t>(f.ByteAt(11 + 8 * k) << 8 | f.ByteAt(11 + 8 * k + 5)));
      uint64_t addr = f.getValue(11 + 8 * k + 1, 4), num = f.getValue(11 + 8 * k + 6, 2);
      // At most 64 entries per table supply second characters, which keeps the number of
      // combinations tried below small.
      for (uint64_t j = 0; j < EntriesInFile(addr, num, 9, bytes.size()) && j < 64; ++j)
        seconds.insert(
            static_cast<uint16_t>(f.ByteAt(addr + 9 * j + 6) << 8 | f.ByteAt(addr + 9 * j + 8)));
    }
    for (uint16_t a : firsts) {
      for (uint16_t b : seconds) {
        if ((a >> 8) < 0x80 || (a & 0xFF) == 0 || (b >> 8) < 0x80 || (b & 0xFF) == 0) continue;
        const unsigned char t[5] = {
            static_cast<unsigned char>(a >> 8), static_cast<unsigned char>(a),
            static_cast<unsigned char>(b >> 8), static_cast<unsigned char>(b), 0};
        // The lookup runs in two steps: the first character yields the address and size of its
        // table, which is then searched for the second.
        reference::word1_struct w1 = reference::getword1(st, word_total, t);
        reference::word2_struct w2 = reference::getword2(st, w1.addr, w1.num, t);
        auto it = reached.find(static_cast<uint32_t>(a) << 16 | b);
        if (w2.addr == kNotFound) {
          EXPECT_TRUE(it == reached.end()) << "walk reached a pair the reference misses";
          continue;
        }
        if (it == reached.end()) {
          // Given once under another first character whose table holds the
          // same entry, and counted for this one.
          EXPECT_GT(v.shared[a], 0u) << "walk misses a pair the reference finds";
          bool elsewhere = false;
          for (const ReachedPair& p : v.pairs)
            elsewhere |= p.second == b && p.list == w2.addr && p.flag == w2.word2 && p.first != a;
          EXPECT_TRUE(elsewhere) << "a shared pair given under no other first character";
          ++shared_found;
          continue;
        }
        EXPECT_EQ(it->second.list, w2.addr);
        EXPECT_EQ(it->second.flag, w2.word2);
        // Without a list, or with an offset of 2^31 or more, there are no list contents to
        // compare.
        if (w2.addr == kNoWordList || w2.addr >= (1u << 31)) continue;
        std::string joined, text;
        w.lists().ForEachWord(w2.addr, [&](const std::string& word) {
          // For the words ab and cd, joined becomes " ab cd", the form in which the reference
          // returns its result, and text becomes "ab cd ", in which both words occur.
          joined += " " + word;
          text += word + " ";
        });
        // Against a text holding every word and an empty found list, the
        // reference returns the whole list.
        EXPECT_EQ(reference::getword3(st, w2.addr, text, ""), joined);
      }
    }
    // Only an upper bound, since shared also counts pairs whose second character was not among
    // those tried.
    EXPECT_LE(shared_found, shared);
    // Closed before the next seed writes its dictionary to the same path.
    reference::CloseStream(&st);
  }
}

}  // namespace
}  // namespace halvok5
