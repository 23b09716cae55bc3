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

uint16_t Code(const std::string& ch) {
  return static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) << 8 | static_cast<uint8_t>(ch[1]));
}

void Load(DictFile* f, const std::string& bytes) {
  f->OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class Collect : public WalkVisitor {
 public:
  bool WantsDetail(Defect) override { return true; }
  void OnPair(const ReachedPair& p) override { pairs.push_back(p); }
  void OnDefect(Defect d, uint64_t, const std::string& what) override { defects[d].push_back(what); }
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

DictPair RawPair(uint16_t second, uint32_t offset) {
  DictPair p;
  p.second = second;
  p.flag = 1;
  p.raw = true;
  p.raw_offset = offset;
  return p;
}

void PutBE32(std::string* bytes, size_t at, uint32_t v) {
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
    m.firsts.push_back(DictFirst{zhong, {Pair(ren, 1, kNoList)}});
    twice_first = SerializeDictionary(m);
  }
  std::string table_high = sound;
  PutBE32(&table_high, 12, 0x80000000u);  // addr of the first first-level entry
  std::string cut_list = sound.substr(0, sound.size() - 2);
  std::string past_end = SerializeDictionary(
      OneFirst(zhong, {RawPair(guo, static_cast<uint32_t>(sound.size() + 100))}, {}));

  struct Case {
    const char* what;
    std::string bytes;
    std::set<Defect> expected;
  } cases[] = {
      {"sound", sound, {}},
      {"foreign header", foreign_model_bytes, {Defect::kHeaderForeign}},
      {"unknown format version", version2, {Defect::kHeaderForeign}},
      {"first character twice", twice_first, {Defect::kFirstDuplicate}},
      {"first character ASCII", SerializeDictionary(OneFirst(0x4142, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kFirstUnreachable}},
      {"first trail byte 0", SerializeDictionary(OneFirst(0xD600, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kFirstUnreachable}},
      {"first character not GBK", SerializeDictionary(OneFirst(0x80A1, {Pair(guo, 1, kNoList)}, {})),
       {Defect::kNotGbkChar}},
      {"second character twice",
       SerializeDictionary(OneFirst(zhong, {Pair(guo, 1, kNoList), Pair(guo, 0, 0)}, {list})),
       {Defect::kPairDuplicate}},
      {"second character ASCII", SerializeDictionary(OneFirst(zhong, {Pair(0x4142, 1, kNoList)}, {})),
       {Defect::kPairUnreachable}},
      {"pair stores 0xFFFFFFFF", SerializeDictionary(OneFirst(zhong, {RawPair(guo, 0xFFFFFFFFu)}, {})),
       {Defect::kPairDead}},
      {"list at 2^31", SerializeDictionary(OneFirst(zhong, {RawPair(guo, 0x80000000u)}, {})),
       {Defect::kListOffsetHigh}},
      {"list past the end", past_end, {Defect::kListNoEnd}},
      {"pair adds nothing", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, kNoList)}, {})),
       {Defect::kPairEmpty}},
      {"table at 2^31", table_high, {Defect::kTableOffsetHigh}},
      {"last list cut", cut_list, {Defect::kListNoEnd}},
      {"word of 40 bytes", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {std::string(40, 'a') + "|" + list})),
       {Defect::kListLongWord}},
      {"bytes after the last '|'", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {list + kZhong + kGuo})),
       {Defect::kListFragment}},
      {"trail byte 0x7C splits a word", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kYi + kZhong + kGuo + "|"})),
       {Defect::kListSplitChar}},
      {"'?' in a list", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kZhong + "?" + kGuo + kRen + "|"})),
       {Defect::kListIgnoredBytes}},
      {"empty word", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {"||" + list})),
       {Defect::kListEmptyWord}},
      {"word with a space", SerializeDictionary(OneFirst(zhong, {Pair(guo, 0, 0)}, {kZhong + kGuo + " " + kRen + "|"})),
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
    for (Defect d : c.expected) problems += IsProblem(d);
    EXPECT_EQ(w.stats().problems, problems);
  }
}

TEST(DictWalker, TruncatedAndOverstatedTablesAreReported) {
  const std::string sound = SerializeDictionary(SoundModel());
  std::string big_total = sound;
  PutBE32(&big_total, 7, 0x00FFFFFFu);
  std::string big_num = sound;
  big_num[17] = big_num[18] = '\xFF';  // num of the first first-level entry
  struct Case {
    const char* what;
    std::string bytes;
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
    list += kZhong + kGuo + std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k) + "|";
  }
  // The lists follow the header, one first-level entry and kWords + 1 pairs.
  const uint32_t base = 11 + 8 + 9 * (kWords + 1);
  std::vector<DictPair> pairs;
  for (int k = 0; k < kWords; ++k)
    pairs.push_back(RawPair(static_cast<uint16_t>(0xB0A1 + (k / 90) * 0x100 + k % 90), base + starts[k]));
  pairs.push_back(Pair(0xB5A1, 0, 0));
  const std::string bytes = SerializeDictionary(OneFirst(Code(kZhong), pairs, {list}));
  ASSERT_EQ(bytes.substr(base, list.size()), list);

  DictFile f;
  Load(&f, bytes);
  DictWalker w(f);
  w.Walk(nullptr);
  const WalkStats& s = w.stats();
  EXPECT_EQ(s.problems + s.warnings, 0u);
  EXPECT_EQ(s.lists, static_cast<uint64_t>(kWords));  // the last pair shares the first offset
  EXPECT_EQ(s.list_words, static_cast<uint64_t>(kWords * (kWords + 1) / 2));
  EXPECT_EQ(s.longest_list, static_cast<uint64_t>(kWords));
  std::vector<std::string> tail;
  w.lists().ForEachWord(base + starts[kWords - 2], [&](const std::string& word) { tail.push_back(word); });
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
  const uint64_t at = bytes.size() - list.size() - 1;
  for (uint64_t start : {at, at + 1, at + 2500, at + 4999}) {
    SCOPED_TRACE(start);
    const ListSummary& s = r.Summary(start);
    EXPECT_EQ(s.words, 1u);
    EXPECT_EQ(s.ignored, at + 5000 - start);
    EXPECT_EQ(s.end, ListEnd::kZero);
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
    DictFile f;
  Load(&f, bytes);
    DictWalker w(f);
    Collect v;
    w.Walk(&v);

    std::map<uint32_t, ReachedPair> reached;
    for (const ReachedPair& p : v.pairs) {
      uint32_t key = static_cast<uint32_t>(p.first) << 16 | p.second;
      EXPECT_TRUE(reached.emplace(key, p).second) << "pair visited twice";
    }
    // Every pair a text could ask for: each first character of the table with
    // each second character of any table (both as the scan passes them).
    const uint32_t word_total = reference::getValue(st, 7, 4);
    std::set<uint16_t> firsts, seconds;
    for (uint64_t k = 0; k < EntriesInFile(11, word_total, 8, bytes.size()); ++k) {
      firsts.insert(static_cast<uint16_t>(f.ByteAt(11 + 8 * k) << 8 | f.ByteAt(11 + 8 * k + 5)));
      uint64_t addr = f.getValue(11 + 8 * k + 1, 4), num = f.getValue(11 + 8 * k + 6, 2);
      for (uint64_t j = 0; j < EntriesInFile(addr, num, 9, bytes.size()) && j < 64; ++j)
        seconds.insert(static_cast<uint16_t>(f.ByteAt(addr + 9 * j + 6) << 8 | f.ByteAt(addr + 9 * j + 8)));
    }
    for (uint16_t a : firsts) {
      for (uint16_t b : seconds) {
        if ((a >> 8) < 0x80 || (a & 0xFF) == 0 || (b >> 8) < 0x80 || (b & 0xFF) == 0) continue;
        const unsigned char t[5] = {static_cast<unsigned char>(a >> 8), static_cast<unsigned char>(a),
                                    static_cast<unsigned char>(b >> 8), static_cast<unsigned char>(b), 0};
        word1_struct w1 = reference::getword1(st, word_total, t);
        word2_struct w2 = reference::getword2(st, w1.addr, w1.num, t);
        auto it = reached.find(static_cast<uint32_t>(a) << 16 | b);
        if (w2.addr == kNotFound) {
          EXPECT_TRUE(it == reached.end()) << "walk reached a pair the reference misses";
          continue;
        }
        ASSERT_TRUE(it != reached.end()) << "walk misses a pair the reference finds";
        EXPECT_EQ(it->second.list, w2.addr);
        EXPECT_EQ(it->second.flag, w2.word2);
        if (w2.addr == kNoWordList || w2.addr >= (1u << 31)) continue;
        std::string joined, text;
        w.lists().ForEachWord(w2.addr, [&](const std::string& word) {
          joined += " " + word;
          text += word + " ";
        });
        // Against a text holding every word and an empty found list, the
        // reference returns the whole list.
        EXPECT_EQ(reference::getword3(st, w2.addr, text, ""), joined);
      }
    }
    reference::CloseStream(&st);
  }
}

}  // namespace
}  // namespace halvok5
