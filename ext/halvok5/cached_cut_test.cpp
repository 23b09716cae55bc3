// SPDX-License-Identifier: MIT
#include "cached_cut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "budget.h"
#include "cut_call.h"
#include "dict_writer.h"
#include "seg_section_tool.h"

namespace halvok5 {
namespace {

int64_t FarFuture() { return int64_t{1} << 40; }

struct Line {
  const char* word;
  uint64_t freq;
};

// Words of real prose (UTF-8): China, Chinese person, the people, Beijing,
// Peking University, university, university student, adult, student, today,
// weather, weather forecast, very, good, the characters alone, and "PHP".
const Line kWords[] = {
    {"\xE4\xB8\xAD\xE5\x9B\xBD", 9000},
    {"\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA", 800},
    {"\xE4\xBA\xBA\xE6\xB0\x91", 5000},
    {"\xE5\x8C\x97\xE4\xBA\xAC", 4000},
    {"\xE5\x8C\x97\xE4\xBA\xAC\xE5\xA4\xA7\xE5\xAD\xA6", 300},
    {"\xE5\xA4\xA7\xE5\xAD\xA6", 6000},
    {"\xE5\xA4\xA7\xE5\xAD\xA6\xE7\x94\x9F", 700},
    {"\xE5\xA4\xA7\xE4\xBA\xBA", 400},
    {"\xE5\xAD\xA6\xE7\x94\x9F", 5500},
    {"\xE4\xBB\x8A\xE5\xA4\xA9", 3000},
    {"\xE5\xA4\xA9\xE6\xB0\x94", 2500},
    {"\xE5\xA4\xA9\xE6\xB0\x94\xE9\xA2\x84\xE6\x8A\xA5", 90},
    {"\xE5\xBE\x88", 8000},
    {"\xE5\xA5\xBD", 7000},
    {"\xE4\xB8\xAD", 2000},
    {"\xE5\xA4\xA7", 2000},
    {"\xE4\xBA\xBA", 3000},
    {"PHP", 50},
};

// "Today the Peking University students said: the Chinese people's weather
// forecast is very good." with ASCII words, digits, a CRLF and a tab; and
// one with a single word of the list.
const char* const kTexts[] = {
    "\xE4\xBB\x8A\xE5\xA4\xA9\xE5\x8C\x97\xE4\xBA\xAC\xE5\xA4\xA7\xE5\xAD\xA6\xE7\x94\x9F"
    "\xE8\xAF\xB4\xEF\xBC\x9A\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91\xE7\x9A\x84"
    "\xE5\xA4\xA9\xE6\xB0\x94\xE9\xA2\x84\xE6\x8A\xA5\xE5\xBE\x88\xE5\xA5\xBD\xE3\x80\x82",
    "PHP 8.2 \xE5\xA4\xA7\xE5\xAD\xA6\xE7\x94\x9F\r\n2026\t\xE4\xB8\xAD\xE5\x9B\xBDx",
    "\xE7\x8C\xAB\xE7\x8B\x97 cat \xE5\xA4\xA7\xE4\xBA\xBA",  // cat dog, adult
    "",
};

// A dictionary of only a section (the cut never reads the tables).
std::string SectionFile(const std::vector<Line>& lines) {
  SegSectionBuilder b;
  for (const Line& l : lines) EXPECT_TRUE(b.Add(l.word, l.freq, "n"));
  return std::string("HLVK\0\0\1\0\0\0\0", 11) + b.Serialize();
}

std::string Dictionary() {
  return SectionFile(std::vector<Line>(std::begin(kWords), std::end(kWords)));
}

// The GBK form of UTF-8 text whose characters all have one.
std::string Gbk(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8CharAt(utf8, i, &cp);
    EXPECT_GT(n, 0u);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      const uint16_t code = UnicodeToGbk(cp);
      EXPECT_NE(code, 0u);
      out += static_cast<char>(code >> 8);
      out += static_cast<char>(code & 0xFF);
    }
    i += n;
  }
  return out;
}

// A dictionary file with times of its own for each version, so that every
// version has its own stamp even on a coarse clock.
class LiveFile {
 public:
  explicit LiveFile(const std::string& name)
      : path_(testing::TempDir() + "cached_cut_" + std::to_string(getpid()) + "_" + name) {}
  ~LiveFile() { std::remove(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

  void Write(const std::string& bytes) {
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path_, bytes, &error)) << error;
    struct timespec times[2] = {{1000 + ++version_, 0}, {1000 + version_, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }

 private:
  std::string path_;
  long version_ = 0;
};

// One call's answer as text: the tokens' offsets and lengths, or the cause.
std::string Answer(const std::string& text, const char* path, bool gbk, bool search,
                   DictCache* cache) {
  Vec<Token> tokens;
  std::string cause;
  if (!CutText(text, path, gbk, search, cache, &tokens, &cause)) return "error: " + cause;
  std::string out;
  for (const Token& t : tokens)
    out += std::to_string(t.offset) + "+" + std::to_string(t.length) + " ";
  return out;
}

// Every text in both encodings and both modes, with the cache as without it.
void ExpectSameAnswers(DictCache& cache, const char* path) {
  for (const char* utf8 : kTexts) {
    for (bool gbk : {false, true}) {
      const std::string text = gbk ? Gbk(utf8) : std::string(utf8);
      for (bool search : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "text " << text.size() << " bytes, gbk " << gbk << ", search " << search);
        EXPECT_EQ(Answer(text, path, gbk, search, &cache),
                  Answer(text, path, gbk, search, nullptr));
      }
    }
  }
}

// The section the cache gives a call on path now (nullptr: the call reads the
// section itself).
std::shared_ptr<const CachedSection> KeptSection(DictCache& cache, const char* path) {
  DictFile dict;
  if (!dict.Open(path)) {
    ADD_FAILURE() << "cannot open " << path;
    return nullptr;
  }
  return SectionFromCache(cache, path, dict);
}

TEST(CachedCut, AnswersAsWithoutTheCacheFromOneEntry) {
  LiveFile file("answers");
  file.Write(Dictionary());
  DictCache cache(16u << 20, FarFuture);
  ExpectSameAnswers(cache, file.path());
  const CacheStats s = cache.Stats();
  EXPECT_EQ(s.entries, 1u);
  EXPECT_EQ(s.misses, 1u);
  EXPECT_EQ(s.hits, 4u * 2 * 2 - 1);
  EXPECT_GT(s.bytes, Dictionary().size() / 2);
  // The first text is cut into words at all: "today" first.
  EXPECT_EQ(Answer(kTexts[0], file.path(), false, false, &cache).substr(0, 4), "0+6 ");
}

TEST(CachedCut, AHitReadsNothingAndIsNotTheCallsMemory) {
  LiveFile file("hit");
  file.Write(Dictionary());
  DictCache cache(16u << 20, FarFuture);
  std::shared_ptr<const CachedSection> first, second;
  {
    DictFile dict;
    ASSERT_TRUE(dict.Open(file.path()));
    CallBudget call;
    first = SectionFromCache(cache, file.path(), dict);
    EXPECT_EQ(call.used(), 0u);  // built on a budget of its own
  }
  ASSERT_NE(first, nullptr);
  {
    DictFile dict;
    ASSERT_TRUE(dict.Open(file.path()));
    second = SectionFromCache(cache, file.path(), dict);
    EXPECT_EQ(dict.read_calls(), 0u);
  }
  EXPECT_EQ(first, second);
  // Every character's record is in memory, looked up through tables.
  const SegSection& section = second->section();
  EXPECT_TRUE(section.has_lookups());
  for (uint32_t k = 0; k < section.bucket_count(); ++k) {
    CharRecord record;
    EXPECT_TRUE(section.BucketOf(section.BucketAt(k).first, &record));
  }
  // A call counts its own arrays, the tokens it hands back among them, and
  // nothing of the entry.
  CallBudget call;
  Vec<Token> tokens;
  std::string cause;
  ASSERT_TRUE(CutText(kTexts[0], file.path(), false, false, &cache, &tokens, &cause));
  EXPECT_EQ(call.used(), tokens.capacity() * sizeof(Token));
}

// The kept section answers the route from tables of its own (its routes)
// only where every group's words ascend, as a walk in place assumes; a group
// out of order leaves the cut to the per-call lookups. Either way, and for a
// pair whose many longer words are searched decoded rather than walked, the
// answers are those without the cache.
TEST(CachedCut, RoutesFromTheKeptTablesOnlyWhereEveryGroupAscends) {
  // China, Chinese person, the Chinese people (frequencies below 128: each a
  // one-byte varint), and China followed by each of 24 characters.
  std::vector<Line> lines = {{"\xE4\xB8\xAD\xE5\x9B\xBD", 100},
                             {"\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA", 80},
                             {"\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91", 70}};
  std::vector<std::string> many;
  for (int k = 0; k < 24; ++k) {
    std::string w = "\xE4\xB8\xAD\xE5\x9B\xBD";
    AppendUtf8(0x5000 + 3 * k, &w);
    many.push_back(w);
  }
  for (const std::string& w : many) lines.push_back({w.c_str(), 60});
  const std::string ascending = SectionFile(lines);
  // "Chinese person" (U+4EBA) before "the Chinese people" (U+4EBA U+6C11)
  // in the group of "China", swapped.
  const std::string first("\x01\x4E\xBA\x50", 4), second("\x02\x4E\xBA\x6C\x11\x46", 6);
  std::string swapped = ascending;
  const size_t at = swapped.find(first + second);
  ASSERT_NE(at, std::string::npos);
  swapped.replace(at, first.size() + second.size(), second + first);
  std::string text;
  for (int k = 0; k < 3; ++k) text += "\xE4\xB8\xAD\xE5\x9B\xBD\xE4\xBA\xBA\xE6\xB0\x91 ";
  for (int k = 0; k < 24; k += 5) text += many[k] + many[23 - k] + "\xE4\xB8\xAD\xE5\x9B\xBD";
  const struct {
    const std::string* bytes;
    bool routes;
  } cases[] = {{&ascending, true}, {&swapped, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.routes ? "ascending" : "a group out of order");
    LiveFile file("routes");
    file.Write(*c.bytes);
    DictCache cache(16u << 20, FarFuture);
    for (bool search : {false, true}) {
      EXPECT_EQ(Answer(text, file.path(), false, search, &cache),
                Answer(text, file.path(), false, search, nullptr));
    }
    ExpectSameAnswers(cache, file.path());
    const std::shared_ptr<const CachedSection> kept = KeptSection(cache, file.path());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->section().has_lookups());
    EXPECT_EQ(kept->section().has_routes(), c.routes);
  }
}

// Writes words as the section of file, their frequencies first_freq on.
void WriteWords(const std::vector<std::string>& words, uint64_t first_freq, LiveFile* file) {
  std::vector<Line> lines;
  for (size_t k = 0; k < words.size(); ++k) lines.push_back({words[k].c_str(), first_freq + k});
  file->Write(SectionFile(lines));
}

// Appends before, c and after to *text for up to 8 characters c of [from, to)
// that set(c) holds for and up to 8 that it does not; gives the two counts.
template <typename Set>
void AppendProbes(uint32_t from, uint32_t to, const std::string& before, const std::string& after,
                  Set set, std::string* text, size_t* set_count, size_t* clear_count) {
  *set_count = *clear_count = 0;
  for (uint32_t c = from; c < to; ++c) {
    size_t& count = set(c) ? *set_count : *clear_count;
    if (count >= 8) continue;
    ++count;
    *text += before;
    AppendUtf8(c, text);
    *text += after;
  }
}

// One UTF-8 text in both modes, with the cache as without it.
void ExpectSameAnswer(const std::string& text, const char* path, DictCache& cache) {
  for (bool search : {false, true}) {
    EXPECT_EQ(Answer(text, path, false, search, &cache), Answer(text, path, false, search, nullptr))
        << "search " << search;
  }
}

// Whether both bits of second character c2 are set in bits.
bool BothSet(const uint64_t (&bits)[2], uint32_t c2) {
  const uint32_t a = SegSecondBit(c2, 0), b = SegSecondBit(c2, 1);
  return (bits[a >> 6] >> (a & 63) & 1) && (bits[b >> 6] >> (b & 63) & 1);
}

TEST(CachedCut, TheBitsOfSecondCharactersKeepEveryPairAndRuleOutOthers) {
  // One character (U+4E2D) followed by 1, 3 or 40 second characters; some
  // of its pairs have longer words. The text puts it before every one of
  // them and before characters that begin no pair with it, some whose bit is
  // set by another (a pair the lookup then rules out) and some whose bit is
  // clear.
  for (size_t pairs : {size_t{1}, size_t{3}, size_t{40}}) {
    SCOPED_TRACE(testing::Message() << pairs << " pairs");
    std::vector<std::string> words;
    std::vector<uint32_t> seconds;
    uint64_t bits[2] = {0, 0};
    for (size_t k = 0; k < pairs; ++k) {
      const uint32_t c2 = 0x4E00 + 37 * static_cast<uint32_t>(k);
      seconds.push_back(c2);
      for (int b = 0; b < 2; ++b)
        bits[SegSecondBit(c2, b) >> 6] |= uint64_t{1} << (SegSecondBit(c2, b) & 63);
      std::string w = "\xE4\xB8\xAD";
      AppendUtf8(c2, &w);
      words.push_back(w);
      if (k % 2 == 0) {
        AppendUtf8(0x6000 + static_cast<uint32_t>(k), &w);
        words.push_back(w);
      }
    }
    LiveFile file("seconds");
    WriteWords(words, 10, &file);
    DictCache cache(16u << 20, FarFuture);
    std::string text;
    for (const std::string& w : words) text += w + " ";
    size_t set_elsewhere = 0, clear = 0;
    AppendProbes(
        0x7000, 0x7400, "\xE4\xB8\xAD", "", [&](uint32_t c2) { return BothSet(bits, c2); }, &text,
        &set_elsewhere, &clear);
    EXPECT_GT(clear, 0u);
    ExpectSameAnswer(text, file.path(), cache);
    const std::shared_ptr<const CachedSection> kept = KeptSection(cache, file.path());
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(kept->section().has_routes());
    const SegRouteChar& ch = kept->section().RouteChar(0x4E2D);
    SegRoutePair p;
    for (uint32_t c2 : seconds) {
      EXPECT_TRUE(ch.MayPair(c2)) << c2;
      EXPECT_TRUE(kept->section().RoutePair(0x4E2D, c2, &p)) << c2;
    }
    for (uint32_t c2 = 0x7000; c2 < 0x7400; ++c2) {
      EXPECT_EQ(ch.MayPair(c2), BothSet(bits, c2)) << c2;
      EXPECT_FALSE(kept->section().RoutePair(0x4E2D, c2, &p)) << c2;
    }
    // A character that begins no pair rules out every second character.
    EXPECT_FALSE(kept->section().RouteChar(0x6000).MayPair(0x4E00));
  }
}

TEST(CachedCut, TheBitsOfThirdCharactersKeepEveryLongerWordAndRuleOutOthers) {
  // The pair U+4E2D U+56FD with longer words whose characters after the
  // pair are 1, 5 or 40 distinct characters (40 words are a group of more
  // than kSegWalkedBytes: decoded), every other one with a fourth character.
  // The text puts the pair before each of them, and before characters that
  // continue no word, some whose bit is set by another and some whose bit is
  // clear.
  for (size_t thirds : {size_t{1}, size_t{5}, size_t{40}}) {
    SCOPED_TRACE(testing::Message() << thirds << " characters after the pair");
    const std::string pair = "\xE4\xB8\xAD\xE5\x9B\xBD";
    std::vector<std::string> words = {pair, "\xE4\xB8\xAD\xE6\x96\x87"};
    std::vector<uint32_t> after;
    uint32_t bits = 0;
    for (size_t k = 0; k < thirds; ++k) {
      const uint32_t c3 = 0x5000 + 41 * static_cast<uint32_t>(k);
      after.push_back(c3);
      bits |= 1u << SegThirdBit(c3);
      std::string w = pair;
      AppendUtf8(c3, &w);
      if (k % 2 == 1) AppendUtf8(0x7000 + static_cast<uint32_t>(k), &w);
      words.push_back(w);
    }
    LiveFile file("thirds");
    WriteWords(words, 20, &file);
    DictCache cache(16u << 20, FarFuture);
    std::string text;
    for (size_t k = 2; k < words.size(); ++k) text += words[k] + " " + pair + " ";
    size_t set_elsewhere = 0, clear = 0;
    AppendProbes(
        0x6100, 0x6500, pair, " ", [&](uint32_t c3) { return (bits >> SegThirdBit(c3) & 1) != 0; },
        &text, &set_elsewhere, &clear);
    EXPECT_GT(clear, 0u);
    EXPECT_GT(set_elsewhere, 0u);
    ExpectSameAnswer(text, file.path(), cache);
    const std::shared_ptr<const CachedSection> kept = KeptSection(cache, file.path());
    ASSERT_NE(kept, nullptr);
    ASSERT_TRUE(kept->section().has_routes());
    SegRoutePair p;
    ASSERT_TRUE(kept->section().RoutePair(0x4E2D, 0x56FD, &p));
    EXPECT_TRUE(p.word);
    EXPECT_EQ(p.thirds, bits);
    for (uint32_t c3 : after) EXPECT_TRUE(p.MayContinue(c3)) << c3;
    // A pair without longer words continues with nothing.
    ASSERT_TRUE(kept->section().RoutePair(0x4E2D, 0x6587, &p));
    EXPECT_EQ(p.thirds, 0u);
  }
}

uint32_t Big(const std::string& f, size_t at) {
  return static_cast<uint32_t>(GetBig(reinterpret_cast<const uint8_t*>(f.data()) + at, 4));
}

void PutBig32(std::string* f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) (*f)[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Where the parts of the section of file f lie: its start, its character
// table, and for one character its table entry and its record.
struct Layout {
  size_t start, count, table, entry = 0, record = 0;
  Layout(const std::string& f, uint32_t cp) {
    start = f.size() - kSegFooterSize - Big(f, f.size() - 8);
    count = Big(f, start + 20);
    table = start + kSegHeaderSize;
    for (size_t k = 0; k < count; ++k)
      if (GetBig(reinterpret_cast<const uint8_t*>(f.data()) + table + kSegCharSize * k, 2) == cp)
        entry = table + kSegCharSize * k;
    EXPECT_NE(entry, 0u);
    record = table + kSegCharSize * count + Big(f, entry + 2);
  }
};

TEST(CachedCut, DamagedOrMissingSectionsFailAsWithoutTheCacheAndAreNotKept) {
  const std::string good = Dictionary();
  // The record of U+5927 (da, big): da, "adult", "university", "university
  // student"; its pairs: da ren, then da xue.
  const Layout l(good, 0x5927);
  struct Case {
    const char* what;
    std::string bytes;
    bool kept_as_mark;  // the section cannot be opened or its table is broken
  } cases[] = {
      {"no section", std::string("HLVK\0\0\1\0\0\0\0", 11) + std::string(64, '\0'), true},
      {"not a dictionary", std::string(100, 'x'), true},
      {"footer past the file", good, true},
      {"magic changed", good, true},
      {"two characters swapped in the table", good, true},
      {"a character claims more pairs than its record holds", good, false},
      {"a pair's group ends past its record", good, false},
      {"a record's frequency bytes cut by the next record", good, false},
      {"a record's two pairs swapped", good, false},
  };
  PutBig32(&cases[2].bytes, good.size() - 8, 0x7FFFFFF0);
  cases[3].bytes[l.start] = 'X';
  cases[4].bytes.replace(l.table, kSegCharSize, good, l.table + kSegCharSize, kSegCharSize);
  cases[4].bytes.replace(l.table + kSegCharSize, kSegCharSize, good, l.table, kSegCharSize);
  cases[5].bytes[l.entry + 6] = '\xFF';
  cases[5].bytes[l.entry + 7] = '\xFF';
  PutBig32(&cases[6].bytes, l.record + kSegRecordHead + 2, 0xFFFFFFF0);
  PutBig32(&cases[7].bytes, l.entry + 2 + kSegCharSize, Big(good, l.entry + 2) + 3);
  // The search misses a pair listed out of order; the other's group runs backwards.
  cases[8].bytes.replace(l.record + kSegRecordHead, kSegPairSize, good,
                         l.record + kSegRecordHead + kSegPairSize, kSegPairSize);
  cases[8].bytes.replace(l.record + kSegRecordHead + kSegPairSize, kSegPairSize, good,
                         l.record + kSegRecordHead, kSegPairSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveFile file("damaged");
    file.Write(c.bytes);
    DictCache cache(16u << 20, FarFuture);
    ExpectSameAnswers(cache, file.path());
    if (!c.kept_as_mark) continue;
    EXPECT_EQ(KeptSection(cache, file.path()), nullptr);
    // One mark, found at every call, so the section is not read whole again.
    EXPECT_EQ(cache.Stats().entries, 1u);
    EXPECT_EQ(cache.Stats().misses, 1u);
    EXPECT_LT(cache.Stats().bytes, 1000u);
  }
}

TEST(CachedCut, WhatCannotBeKeptIsReadAsWithoutTheCache) {
  LiveFile file("limits");
  const std::string bytes = Dictionary();
  file.Write(bytes);
  {
    SCOPED_TRACE("a limit below the section");
    // Room for the mark (its key is the path) and a few bytes more.
    DictCache small(sizeof(CachedSection) + std::strlen(file.path()) + 16, FarFuture);
    ExpectSameAnswers(small, file.path());
    EXPECT_EQ(small.Stats().hits, 4u * 2 * 2 - 1);  // the mark, a few bytes
    EXPECT_EQ(KeptSection(small, file.path()), nullptr);
  }
  {
    SCOPED_TRACE("a limit that holds the section but not its lookups");
    DictCache mid(64u << 10, FarFuture);
    ExpectSameAnswers(mid, file.path());
    const std::shared_ptr<const CachedSection> kept = KeptSection(mid, file.path());
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->section().has_lookups());
  }
  {
    SCOPED_TRACE("a limit below even the mark");
    DictCache tiny(8, FarFuture);
    ExpectSameAnswers(tiny, file.path());
    EXPECT_EQ(tiny.Stats().entries, 0u);
  }
  {
    SCOPED_TRACE("a file changed just now");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(file.path(), bytes, &error)) << error;
    DictCache cache(16u << 20);  // the real clock
    ExpectSameAnswers(cache, file.path());
    EXPECT_EQ(cache.Stats().entries, 0u);
    EXPECT_EQ(cache.Stats().hits, 0u);
  }
}

// By path, the kept entry is found without opening the file while the stat
// shows the version it was built from; any other version, a removed file or
// a mark leaves the call to open the file.
TEST(CachedCut, TheEntryByPathIsTheCurrentVersionsOnly) {
  LiveFile file("bypath");
  DictCache cache(16u << 20, FarFuture);
  file.Write(Dictionary());
  EXPECT_EQ(KeptSectionAt(cache, file.path()), nullptr);
  const std::shared_ptr<const CachedSection> built = KeptSection(cache, file.path());
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(KeptSectionAt(cache, file.path()), built);
  ASSERT_EQ(::chmod(file.path(), 0600), 0);  // a new status-change time
  EXPECT_EQ(KeptSectionAt(cache, file.path()), nullptr);
  file.Write("not one");
  EXPECT_EQ(KeptSectionAt(cache, file.path()), nullptr);
  EXPECT_EQ(KeptSection(cache, file.path()), nullptr);
  const std::shared_ptr<const CachedSection> mark = KeptSectionAt(cache, file.path());
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->usable());
  CacheStats s = cache.Stats();
  EXPECT_EQ(s.hits, 2u);
  EXPECT_EQ(s.misses, 1u);
  EXPECT_EQ(s.revalidations, 1u);  // the stale entry dropped by the call that opened the file
  ASSERT_EQ(std::remove(file.path()), 0);
  EXPECT_EQ(KeptSectionAt(cache, file.path()), nullptr);
}

TEST(CachedCut, ANewVersionIsSeenAtTheNextCall) {
  LiveFile file("versions");
  DictCache cache(16u << 20, FarFuture);
  // Without "university student" the text is cut otherwise.
  std::vector<Line> fewer(std::begin(kWords), std::end(kWords));
  fewer.erase(fewer.begin() + 6);
  const std::string versions[] = {Dictionary(), SectionFile(fewer), Dictionary(), "not one"};
  std::string before;
  for (const std::string& v : versions) {
    file.Write(v);
    ExpectSameAnswers(cache, file.path());
    const std::string now = Answer(kTexts[1], file.path(), false, false, &cache);
    EXPECT_NE(now, before);
    before = now;
  }
  EXPECT_EQ(cache.Stats().revalidations, 3u);
  EXPECT_EQ(cache.Stats().entries, 1u);
}

// The worst text for the kept section's lookups is the worst for the cut: a
// flood of one letter against a dictionary of all its runs, where every
// position has the most edges. Cut from the cache, with the lookups warmed
// ahead, it stays within the per-call cut's bound of a few dozen bytes a
// character.
TEST(CachedCut, AFloodOfOneLetterFromTheCacheStaysWithinLinearMemory) {
  std::vector<std::string> words;
  for (size_t n = 1; n <= kSegMaxWordChars; ++n) words.push_back(std::string(n, 'a'));
  std::vector<Line> runs;
  for (const std::string& w : words) runs.push_back({w.c_str(), 10 + w.size()});
  LiveFile file("flood");
  file.Write(SectionFile(runs));
  DictCache cache(16u << 20, FarFuture);
  const std::string text(100000, 'a');
  EXPECT_EQ(Answer(text, file.path(), false, false, &cache),
            Answer(text, file.path(), false, false, nullptr));
  {
    const std::shared_ptr<const CachedSection> kept = KeptSection(cache, file.path());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->section().has_lookups());
  }
  CallBudget call;
  Vec<Token> tokens;
  std::string cause;
  ASSERT_TRUE(CutText(text, file.path(), false, false, &cache, &tokens, &cause)) << cause;
  size_t covered = 0;
  for (const Token& t : tokens) {
    EXPECT_EQ(t.offset, covered);
    covered += t.length;
  }
  EXPECT_EQ(covered, text.size());
  EXPECT_LE(call.peak(), 64 * text.size() + (size_t{1} << 20));
}

}  // namespace
}  // namespace halvok5
