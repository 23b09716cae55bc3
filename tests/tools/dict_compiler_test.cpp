// SPDX-License-Identifier: MIT
#include "dict_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dictionary.h"
#include "reference_segmenter.h"
#include "segmenter.h"
#include "tool_test_util.h"
#include "word_source.h"

namespace halvok5 {
namespace {

using namespace tooltest;

// Word lists are compiled into dictionary models, and the tests check where words land, what
// happens to duplicates and refused words, and how the list order shapes the output. Some tests
// look into the model itself; others serialise it and segment a text, so the written form is
// exercised too. Words go in through Add in a fixed sequence, which matters because input order
// breaks ties between words of equal length and frequency. A filled compiler can then produce one
// model per list order.
uint16_t Code(const std::string& ch) {
  // The casts to uint8_t are needed because plain char may be signed: a trail byte D0 would widen
  // to a negative number and fill the high byte with ones. With them, D6 D0 gives 0xD6D0.
  return static_cast<uint16_t>(static_cast<uint8_t>(ch[0]) << 8 | static_cast<uint8_t>(ch[1]));
}

DictCompiler Compile(const std::vector<std::pair<std::string, uint64_t>>& words) {
  DictCompiler c;
  SkipReason reason;
  // The results of Add are dropped here, so a refused word shows only as a lower words() count.
  for (const auto& w : words) c.Add(w.first, w.second, &reason);
  return c;
}

// The reference segmenter's result for a text against a model, through a file.
std::string Segmented(const DictModel& model, const std::string& text, const TempDir& dir) {
  const std::string path = dir.File("dict.dat");
  WriteFile(path, SerializeDictionary(model));
  std::string out;
  // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that return
  // void.
  EXPECT_TRUE(reference::SegmentFile(text, path.c_str(), false, &out));
  return out;
}

TEST(DictCompiler, PlacesPairWordsInFlagsAndLongerWordsInTheirFirstPairsList) {
  DictShape shape;
  DictCompiler c = Compile({{kZhong + kGuo, 1},
                            {kZhong + kGuo + kRen, 1},
                            {"T" + kXu + kShan, 1},
                            {kRen + kMin, 1},
                            {kZhong + kGuo + kRen + kMin, 1},
                            {kMin, 1}});  // one character: skipped
  EXPECT_EQ(c.words(), 5u);
  DictModel m = c.Model(ListOrder::kLongest, &shape);

  // First-level table by character code: ren C8CB, xu D0F4, zhong D6D0.
  ASSERT_EQ(m.firsts.size(), 3u);
  EXPECT_EQ(m.firsts[0].first, Code(kRen));
  EXPECT_EQ(m.firsts[1].first, Code(kXu));
  EXPECT_EQ(m.firsts[2].first, Code(kZhong));

  const DictPair& renmin = m.firsts[0].pairs.at(0);
  EXPECT_EQ(renmin.second, Code(kMin));
  EXPECT_EQ(renmin.flag, 1);
  EXPECT_EQ(renmin.list, kNoList);

  const DictPair& xushan = m.firsts[1].pairs.at(0);
  // Flag 0 says that xu shan is not a word itself; the pair only leads to the list. The single
  // byte T cannot start a pair, so the word is filed under its first two-byte pair and stored
  // whole, T included.
  EXPECT_EQ(xushan.flag, 0);
  ASSERT_GE(xushan.list, 0);
  EXPECT_EQ(m.lists[xushan.list], "T" + kXu + kShan + "|");

  const DictPair& zhongguo = m.firsts[2].pairs.at(0);
  EXPECT_EQ(zhongguo.flag, 1);
  ASSERT_GE(zhongguo.list, 0);
  // Longest first puts the 8-byte word before the 6-byte one, although the shorter was added
  // earlier.
  EXPECT_EQ(m.lists[zhongguo.list], kZhong + kGuo + kRen + kMin + "|" + kZhong + kGuo + kRen + "|");

  EXPECT_EQ(shape.first_chars, 3u);
  EXPECT_EQ(shape.pairs, 3u);
  // The two pair words are ren min and zhong guo; with the three list words they make up the five
  // words counted above.
  EXPECT_EQ(shape.pair_words, 2u);
  EXPECT_EQ(shape.lists, 2u);
  EXPECT_EQ(shape.list_words, 3u);
}

TEST(DictCompiler, PairWordWithATrailByte7CIsFoundThroughItsFlag) {
  TempDir dir;
  // 0x7C is '|', the byte that ends a word in a list. A two-character word never enters a list, so
  // its characters may contain that byte.
  DictCompiler c = Compile({{kYi + kZhong, 1}});
  ASSERT_EQ(c.words(), 1u);
  EXPECT_EQ(Segmented(c.Model(ListOrder::kLongest), kWo + kYi + kZhong + kShi, dir),
            " " + kYi + kZhong);
}

TEST(DictCompiler, AddMergesDuplicatesAndRefusesWhatTheFormatCannotHold) {
  DictCompiler c;
  // Starts with a reason other than the expected one, so the later check proves that Add wrote it.
  SkipReason reason = SkipReason::kBadInput;
  EXPECT_EQ(c.Add(kZhong + kGuo + kRen, 1, &reason), DictCompiler::Added::kNew);
  EXPECT_EQ(c.Add(kZhong + kGuo + kRen, 7, &reason), DictCompiler::Added::kMerged);
  EXPECT_EQ(c.Add(kZhong + kGuo + kDui, 5, &reason), DictCompiler::Added::kNew);
  // Three characters would have to go into a list, where the 0x7C in the first one would read as a
  // separator.
  EXPECT_EQ(c.Add(kYi + kZhong + kGuo, 5, &reason), DictCompiler::Added::kSkipped);
  EXPECT_EQ(reason, SkipReason::kReservedByte);
  EXPECT_EQ(c.words(), 2u);
  // The merged word keeps the larger frequency, 7 > 5.
  DictModel m = c.Model(ListOrder::kFreq);
  ASSERT_EQ(m.lists.size(), 1u);
  // Had the first frequency, 1, been kept, the word with 5 would come first.
  EXPECT_EQ(m.lists[0], kZhong + kGuo + kRen + "|" + kZhong + kGuo + kDui + "|");
}

TEST(DictCompiler, EachOrderSortsTheWordsOfAList) {
  // Each order gives the five words another order, so that no order can pass
  // by behaving like another.
  const std::string a = kZhong + kGuo + kRen;         // 6 bytes, freq 5, added first
  const std::string b = kZhong + kGuo + kRen + kMin;  // 8 bytes, freq 20
  const std::string c = kZhong + kGuo + kDui;         // 6 bytes, freq 9
  // Ties with c in both length and frequency, so only input order can put c ahead of it.
  const std::string d = kZhong + kGuo + kHua;         // 6 bytes, freq 9
  const std::string e = kZhong + kGuo + "T";          // 5 bytes, freq 30, added last
  DictCompiler comp = Compile({{a, 5}, {b, 20}, {c, 9}, {d, 9}, {e, 30}});
  struct Case {
    ListOrder order;
    std::vector<std::string> expected;
  } cases[] = {
      {ListOrder::kLongest, {b, c, d, a, e}},   // longer first, then frequency, then input
      {ListOrder::kShortest, {e, c, d, a, b}},  // shorter first, then frequency, then input
      {ListOrder::kFreq, {e, b, c, d, a}},      // frequency, then input
      {ListOrder::kInput, {a, b, c, d, e}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(ListOrderName(k.order));
    DictModel m = comp.Model(k.order);
    ASSERT_EQ(m.lists.size(), 1u);
    EXPECT_EQ(m.lists[0], EncodeWordList(k.expected));
    ListOrder parsed;
    // Parsing the printed name must give back the same order, which keeps the two functions in
    // step.
    ASSERT_TRUE(ParseListOrder(ListOrderName(k.order), &parsed));
    EXPECT_EQ(parsed, k.order);
  }
  ListOrder parsed;
  EXPECT_FALSE(ParseListOrder("alphabetic", &parsed));
}

TEST(DictCompiler, ListOrderDecidesTheSequenceOfTheResultOnly) {
  TempDir dir;
  // I am zhong guo ren min: both list words occur and both are kept, in list order.
  const std::string text = kWo + kShi + kZhong + kGuo + kRen + kMin;
  DictCompiler c =
      Compile({{kZhong + kGuo, 1}, {kZhong + kGuo + kRen, 1}, {kZhong + kGuo + kRen + kMin, 1}});
  // The pair word zhong guo comes last under both orders: it is a flag on the pair and not a list
  // entry, so the list order cannot move it.
  EXPECT_EQ(Segmented(c.Model(ListOrder::kLongest), text, dir),
            " " + kZhong + kGuo + kRen + kMin + " " + kZhong + kGuo + kRen + " " + kZhong + kGuo);
  EXPECT_EQ(Segmented(c.Model(ListOrder::kShortest), text, dir),
            " " + kZhong + kGuo + kRen + " " + kZhong + kGuo + kRen + kMin + " " + kZhong + kGuo);
}

// Splits a result in which a space precedes each word, and sorts the words, keeping repeats. The
// byte at pos is skipped as that space: for " ab cd", pos 0 yields "ab", then pos 3 yields "cd".
// An empty result gives no entries.
std::vector<std::string> SortedEntries(const std::string& result) {
  std::vector<std::string> entries;
  size_t pos = 0;
  while (pos < result.size()) {
    size_t next = result.find(' ', pos + 1);
    if (next == std::string::npos) next = result.size();
    entries.push_back(result.substr(pos + 1, next - pos - 1));
    pos = next;
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(DictCompiler, EveryOrderFindsTheSameWordsInRealText) {
  std::string words_file = ReadFile(kJiebaDict);
  ASSERT_FALSE(words_file.empty()) << kJiebaDict << " is missing: install python3-jieba";
  GbkCodec codec;
  DictCompiler comp;
  ReadWords(words_file, InputFormat::kJieba, InputEncoding::kUtf8, &codec, [&](const InputWord& w) {
    SkipReason reason;
    if (w.ok) comp.Add(w.gbk, w.freq, &reason);
  });
  const std::string text = ChineseTextGbk(40000);
  ASSERT_GT(text.size(), 20000u);

  std::map<std::string, std::string> results;
  for (ListOrder order :
       {ListOrder::kLongest, ListOrder::kShortest, ListOrder::kFreq, ListOrder::kInput}) {
    std::string bytes = SerializeDictionary(comp.Model(order));
    DictFile dict;
    dict.OpenBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    results[ListOrderName(order)] = Segment(text.data(), text.size(), dict, false);
  }
  const std::vector<std::string> expected = SortedEntries(results["longest"]);
  // Guards against a comparison of empty or tiny results, which would pass without proving
  // anything.
  EXPECT_GT(expected.size(), 500u);
  for (const auto& r : results) {
    SCOPED_TRACE(r.first);
    EXPECT_EQ(SortedEntries(r.second), expected);
  }
  // The unsorted results must differ, or the equality above could hold merely because the order
  // had no effect.
  EXPECT_NE(results["longest"], results["shortest"]);
}

}  // namespace
}  // namespace halvok5
