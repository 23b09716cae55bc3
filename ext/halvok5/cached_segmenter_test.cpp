// SPDX-License-Identifier: MIT
// The cached path against Segment on the same bytes: generated dictionaries,
// the same with tables and lists moved onto each other (overlapping tables,
// lists that start mid-word or inside long runs of '|' and '?'), the fuzz
// corpus, and real files rewritten, truncated and replaced between calls.
#include "cached_segmenter.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dict_writer.h"
#include "fuzz_check.h"
#include "generator.h"
#include "segmenter.h"

namespace halvok5 {
namespace {

std::vector<uint8_t> Padded(const std::string& dict) {
  std::vector<uint8_t> b(dict.begin(), dict.end());
  b.resize(dict.size() + DictFile::kPadding, kPastEnd);
  return b;
}

std::string Uncached(const std::string& dict, const std::string& text, bool oneword) {
  DictFile f;
  f.OpenBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  return Segment(text.data(), text.size(), f, oneword);
}

std::shared_ptr<const CachedDictionary> BuildOf(const std::string& dict, size_t limit = 1u << 30,
                                                size_t* kept = nullptr) {
  std::vector<uint8_t> b = Padded(dict);
  size_t bytes = 0;
  auto d = CachedDictionary::Build(b.data(), dict.size(), limit, &bytes);
  if (kept) *kept = bytes;
  return d;
}

std::string Hex(const std::string& s) { return fuzzcheck::Hex(s.substr(0, 300)); }

// Checks every text against one dictionary; false after the first difference.
bool SameAnswers(const std::string& dict, const std::vector<std::string>& texts,
                 const std::string& what) {
  auto cached = BuildOf(dict);
  if (!cached) {
    ADD_FAILURE() << what << ": no entry was built";
    return false;
  }
  for (const std::string& text : texts) {
    for (bool oneword : {false, true}) {
      std::string want = Uncached(dict, text, oneword);
      std::string got = SegmentCached(text.data(), text.size(), *cached, oneword);
      if (want != got) {
        ADD_FAILURE() << what << " oneword " << oneword << "\n  dictionary: " << Hex(dict)
                      << "\n  text: " << Hex(text) << "\n  want: " << Hex(want)
                      << "\n  got:  " << Hex(got);
        return false;
      }
    }
  }
  return true;
}

uint32_t Get32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k)
    v = v << 8 | (at + k < b.size() ? static_cast<uint8_t>(b[at + k]) : 0xFF);
  return v;
}

void Put32(std::string* b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k)
    if (at + k < b->size()) (*b)[at + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Moves tables and lists of a dictionary onto each other: first-level entries
// point at (or into) another's table, with larger counts; list offsets point
// mid-word, at other lists or past the end; stretches become runs of '|' or '?'.
std::string Scramble(std::string b, std::mt19937_64* rng) {
  auto pick = [&](uint64_t n) { return n == 0 ? 0 : static_cast<uint64_t>((*rng)() % n); };
  if (b.size() < 19) return b;
  uint64_t firsts = std::min<uint64_t>(Get32(b, 7), (b.size() - 11) / 8);
  std::vector<uint32_t> addrs, lists;
  for (uint64_t k = 0; k < firsts; ++k) {
    uint32_t addr = Get32(b, 11 + 8 * k);
    addrs.push_back(addr);
    uint32_t num =
        static_cast<uint8_t>(b[11 + 8 * k + 6]) << 8 | static_cast<uint8_t>(b[11 + 8 * k + 7]);
    for (uint32_t j = 0; j < num && addr + 9 * j + 5 <= b.size(); ++j)
      lists.push_back(addr + 9 * j + 1);
  }
  for (uint64_t k = 0; k < firsts; ++k) {
    if (pick(3) != 0) continue;
    size_t at = 11 + 8 * k;
    uint32_t to = addrs[pick(addrs.size())] +
                  static_cast<uint32_t>(9 * pick(3) + (pick(4) == 0 ? pick(9) : 0));
    Put32(&b, at + 1, to);
    b[at + 7] = static_cast<char>(pick(12));
  }
  for (uint32_t field : lists) {
    if (pick(3) != 0) continue;
    uint32_t list = Get32(b, field);
    uint32_t to = pick(4) == 0 ? static_cast<uint32_t>(pick(b.size() + 20))
                               : list + static_cast<uint32_t>(pick(6));
    Put32(&b, field, to);
  }
  for (int r = static_cast<int>(pick(3)); r > 0; --r) {
    size_t at = static_cast<size_t>(pick(b.size()));
    size_t n = static_cast<size_t>(pick(80));
    char fill = pick(2) ? '|' : '?';
    for (size_t k = at; k < at + n && k < b.size(); ++k) b[k] = fill;
  }
  return b;
}

TEST(CachedSegmenter, GeneratedDictionariesGiveSegmentsAnswers) {
  struct Run {
    const char* name;
    testgen::Shape shape;
    int cases;
    bool scramble;
  } runs[] = {
      {"small", testgen::Shape{8, 5, 5, 40, 0.3}, 1500, false},
      {"damaged", testgen::Shape{10, 6, 6, 60, 1.0}, 1500, false},
      {"scrambled", testgen::Shape{10, 8, 8, 80, 0.2}, 3000, true},
      {"wide", testgen::Shape{400, 80, 30, 3000, 0.1, 0.0}, 20, true},
      {"long text", testgen::Shape{3000, 400, 60, 40000, 0.1, 0.0}, 3, true},
  };
  for (const Run& run : runs) {
    for (int k = 0; k < run.cases; ++k) {
      uint64_t seed = 7000 + static_cast<uint64_t>(k);
      testgen::Generator gen(seed, run.shape);
      std::mt19937_64 rng(seed);
      std::string dict = gen.Dictionary();
      if (run.scramble) dict = Scramble(dict, &rng);
      std::vector<std::string> texts = {gen.Text(), gen.Text()};
      if (!SameAnswers(dict, texts, std::string(run.name) + " seed " + std::to_string(seed)))
        return;
    }
  }
}

// Hostile layouts built by hand, one defect each.
TEST(CachedSegmenter, HostileLayoutsGiveSegmentsAnswers) {
  // GBK "zhonghua renmin gongheguo" (People's Republic of China) and its parts.
  const std::string zhonghua = "\xD6\xD0\xBB\xAA", renmin = "\xC8\xCB\xC3\xF1";
  const std::string gongheguo = "\xB9\xB2\xBA\xCD\xB9\xFA";
  const std::string text = zhonghua + renmin + gongheguo + renmin + zhonghua;
  std::vector<std::string> words = {
      zhonghua,  zhonghua + renmin, zhonghua + renmin + gongheguo, renmin, renmin + gongheguo,
      gongheguo, gongheguo + renmin};
  const std::string base = SerializeDictionary(GroupWordsByFirstPair(words));
  const uint32_t first_table = Get32(base, 12);  // the first entry's table
  const uint32_t first_list = Get32(base, first_table + 1);

  struct Case {
    const char* name;
    std::string (*edit)(std::string b, uint32_t table, uint32_t list);
  } cases[] = {
      {"every first entry on one table",
       [](std::string b, uint32_t table, uint32_t) {
         for (size_t k = 0; k < Get32(b, 7); ++k) Put32(&b, 11 + 8 * k + 1, table);
         return b;
       }},
      {"tables nested one entry apart",
       [](std::string b, uint32_t table, uint32_t) {
         for (size_t k = 0; k < Get32(b, 7); ++k) {
           Put32(&b, 11 + 8 * k + 1, table + 9 * static_cast<uint32_t>(k));
           b[11 + 8 * k + 6] = 0;
           b[11 + 8 * k + 7] = 9;
         }
         return b;
       }},
      {"tables overlapping out of step",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, 11 + 8 + 1, table + 4);
         return b;
       }},
      {"huge counts",
       [](std::string b, uint32_t, uint32_t) {
         for (size_t k = 0; k < Get32(b, 7); ++k) b[11 + 8 * k + 6] = b[11 + 8 * k + 7] = '\xFF';
         return b;
       }},
      {"word_total huge",
       [](std::string b, uint32_t, uint32_t) {
         Put32(&b, 7, 0xFFFFFFFF);
         return b;
       }},
      {"list mid-word",
       [](std::string b, uint32_t table, uint32_t list) {
         Put32(&b, table + 1, list + 3);
         return b;
       }},
      {"list at offset 0",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, table + 1, 0);
         return b;
       }},
      {"list past the end",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, table + 1, static_cast<uint32_t>(b.size() + 5));
         return b;
       }},
      {"list in a long run of '?'",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, table + 1, static_cast<uint32_t>(b.size() + 100));
         b += std::string(300, '?') + "\xD6\xD0?\xBB\xAA|" + std::string(40, '?') +
              "|\xC8\xCB\xC3\xF1|";
         b.push_back('\0');
         return b;
       }},
      {"list in a long run of '|'",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, table + 1, static_cast<uint32_t>(b.size() + 50));
         b += std::string(300, '|') + "\xD6\xD0\xBB\xAA|";
         return b;
       }},
      {"last list without its 0",
       [](std::string b, uint32_t, uint32_t) {
         b.resize(b.size() - 2);
         return b;
       }},
      {"word of 40 bytes",
       [](std::string b, uint32_t table, uint32_t) {
         Put32(&b, table + 1, static_cast<uint32_t>(b.size()));
         b += std::string(40, '\xB0') + "|" + "\xD6\xD0\xBB\xAA|";
         b.push_back('\0');
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dict = c.edit(base, first_table, first_list);
    ASSERT_NE(dict, base);
    SameAnswers(dict, {text, text + "\xD6", text.substr(1)}, c.name);
  }
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

TEST(CachedSegmenter, FuzzCorpusGivesSegmentsAnswers) {
  int cases = 0;
  for (const char* dir : {"/corpus/segment", "/regressions/segment"}) {
    for (const std::string& path : FilesIn(std::string(HALVOK5_FUZZ_DIR) + dir)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream raw;
      raw << in.rdbuf();
      std::string bytes = raw.str();
      fuzzcheck::FuzzCase c;
      if (!fuzzcheck::SplitRawInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    &c))
        continue;
      SameAnswers(c.dict, {c.text}, path);
      ++cases;
    }
  }
  EXPECT_GT(cases, 20);
}

// A generated dictionary of at least 1000 bytes (some draws are empty or junk).
std::string SizableDictionary(testgen::Generator* gen) {
  std::string d;
  while (d.size() < 1000) d = gen->Dictionary();
  return d;
}

TEST(CachedSegmenter, FindAllAnswersAsFindDoes) {
  // Expanded and shared tables (scrambled), pairs held and not, in runs that
  // end before, at and past the lookups' batch.
  for (uint64_t seed : {11, 12, 13}) {
    testgen::Generator gen(seed, testgen::Shape{400, 80, 30, 3000, 0.2, 0.0});
    std::mt19937_64 rng(seed);
    std::string dict = Scramble(SizableDictionary(&gen), &rng);
    auto d = BuildOf(dict);
    ASSERT_NE(d, nullptr);
    std::vector<uint32_t> pairs;
    while (pairs.size() < 700) {
      std::string text = gen.Text();
      for (size_t i = 0; i + 4 <= text.size(); ++i) {
        uint32_t pair = Get32(text, i);
        if (pair != 0 && static_cast<uint8_t>(text[i]) >= 0x80) pairs.push_back(pair);
      }
      pairs.push_back(0x80000000u | static_cast<uint32_t>(rng() & 0x7FFFFFFF));
    }
    for (size_t n : {size_t{0}, size_t{1}, size_t{127}, size_t{128}, size_t{129}, size_t{700}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " n " + std::to_string(n));
      std::vector<CachedDictionary::PairInfo> got(n + 1, CachedDictionary::PairInfo{true, 7});
      d->FindAll(pairs.data(), n, got.data());
      size_t held = 0;
      for (size_t k = 0; k < n; ++k) {
        const CachedDictionary::PairInfo want = d->Find(pairs[k]);
        ASSERT_EQ(got[k].word, want.word) << k;
        ASSERT_EQ(got[k].head, want.head) << k;
        held += want.word || want.head != CachedDictionary::kEnd;
      }
      EXPECT_TRUE(got[n].word && got[n].head == 7);  // nothing written past n
      if (n == 700) {
        EXPECT_GT(held, 0u);
      }
    }
  }
}

// Words cut from a text of a few characters, so that most occur in it and
// many hold others: a later list's word is left out where an earlier list's
// words hold it. Few words are settled by searching the list, many through
// its index; both must give Segment's answer.
TEST(CachedSegmenter, ListWordsHeldByEarlierOnesAreLeftOutForFewAndMany) {
  struct Case {
    size_t text_chars, words;
  } cases[] = {{12, 3}, {60, 10}, {400, 60}, {3000, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE("chars " + std::to_string(c.text_chars) + " words " + std::to_string(c.words));
    std::mt19937_64 rng(c.text_chars);
    std::string text;
    for (size_t k = 0; k < c.text_chars; ++k) {
      text.push_back(static_cast<char>(0xB0 + rng() % 3));  // GBK characters of one row
      text.push_back(static_cast<char>(0xA1 + rng() % 6));
    }
    std::vector<std::string> words;
    for (size_t k = 0; k < c.words; ++k) {
      size_t chars = 2 + rng() % 5, at = rng() % (c.text_chars - 1);
      chars = std::min(chars, c.text_chars - at);
      words.push_back(text.substr(2 * at, 2 * chars));
    }
    std::string dict = SerializeDictionary(GroupWordsByFirstPair(words));
    SameAnswers(dict, {text, text.substr(0, text.size() / 2)}, "cut words");
  }
}

// A pair holding a space byte can occur in the list of pairs across the space
// that leads an entry, after the entries on either side of it.
TEST(CachedSegmenter, PairListSeesPairsAcrossAnEntrysSpace) {
  // GBK-like pairs A = B0A1 B0A2 and B = B0A3 B0A4, then A2 20 B0 A3, which is
  // A's last byte, a space and B's first two bytes.
  const std::string a = "\xB0\xA1\xB0\xA2", b = "\xB0\xA3\xB0\xA4";
  const std::string across = "\xA2\x20\xB0\xA3";
  std::string dict = SerializeDictionary(GroupWordsByFirstPair({a, b, across}));
  const std::string text = a + b.substr(0, 2) + b.substr(2) + across;
  ASSERT_TRUE(SameAnswers(dict, {text, across + a + b}, "space in a pair"));
  std::string got = Uncached(dict, text, false);
  EXPECT_NE(got.find(a), std::string::npos);
  EXPECT_EQ(got.find(" " + across), std::string::npos) << Hex(got);
}

TEST(CachedSegmenter, BuildIsBoundedOnTablesThatAllShareOneTable) {
  // 32768 first-level entries, each a different character, all pointing at
  // one table of 65535 entries: expanded pair by pair that would be 2^31 pairs.
  std::string b(11, '\0');
  Put32(&b, 7, 32768);
  uint32_t table = 11 + 8 * 32768;
  for (uint32_t k = 0; k < 32768; ++k) {
    char e[8] = {static_cast<char>(0x80 + (k >> 8)), 0,      0,     0, 0,
                 static_cast<char>(k & 0xFF),        '\xFF', '\xFF'};
    if ((k & 0xFF) == 0) e[5] = 1;
    b.append(e, 8);
    Put32(&b, b.size() - 7, table);
  }
  uint32_t list = table + 9 * 65535;
  for (uint32_t j = 0; j < 65535; ++j) {
    char e[9] = {
        0, 0, 0, 0, 0, 0, static_cast<char>(0x80 + (j >> 9)), 1, static_cast<char>(1 + j % 255)};
    b.append(e, 9);
    Put32(&b, b.size() - 8, list);
  }
  b += "\x80\x01\x80\x01\x80\x02|";
  b.push_back('\0');
  size_t kept = 0;
  auto d = BuildOf(b, 1u << 30, &kept);
  ASSERT_NE(d, nullptr);
  EXPECT_LT(kept, 40 * b.size());
  std::string text = "\x80\x01\x80\x01\x80\x02\x81\x05\x80\x07";
  SameAnswers(b, {text}, "one shared table");
}

TEST(CachedSegmenter, ManyWordsSharingTheirLastBytesGiveSegmentsAnswers) {
  // The list of one pair holds 3000 words that all end in the same two
  // characters, and the text repeats those characters: every place of them
  // meets every word, and the one word that occurs comes last. Also words of two and three bytes,
  // settled otherwise.
  const std::string ab = "\xB0\xA1\xB0\xA2", yz = "\xC1\xA1\xC1\xA2";
  std::vector<std::string> words;
  for (int k = 0; k < 3000; ++k) {
    std::string w = ab;
    w.push_back(static_cast<char>(0xB1 + k / 90));
    w.push_back(static_cast<char>(0xA1 + k % 90));
    words.push_back(w + yz);
  }
  std::string text = ab;
  for (int k = 0; k < 2000; ++k) text += yz;
  text += words[17];
  std::string dict = SerializeDictionary(GroupWordsByFirstPair(words));
  SameAnswers(dict, {text}, "shared last bytes");
  ASSERT_NE(Uncached(dict, text, false).find(words[17]), std::string::npos);
  std::string b = dict;
  uint32_t table = Get32(b, 12);
  Put32(&b, table + 1, static_cast<uint32_t>(b.size()));
  b += "\xB0|\xB0\xA1\xB0|" + ab + yz + "|";
  b.push_back('\0');
  SameAnswers(b, {text, text + "\xB0"}, "short words");
}

TEST(CachedSegmenter, EntryOverTheLimitIsNotBuilt) {
  testgen::Generator gen(5, testgen::Shape{400, 80, 30, 100, 0.0, 0.0});
  std::string dict = SizableDictionary(&gen);
  size_t kept = 0;
  ASSERT_NE(BuildOf(dict, 1u << 30, &kept), nullptr);
  EXPECT_GT(kept, dict.size() / 4);
  EXPECT_EQ(BuildOf(dict, kept / 2), nullptr);
}

TEST(CachedSegmenter, EntryIsNotTheCallsMemory) {
  testgen::Generator gen(6, testgen::Shape{40, 20, 10, 100, 0.0});
  std::string dict = SizableDictionary(&gen);
  std::string text = gen.Text();
  std::shared_ptr<const CachedDictionary> d;
  {
    CallBudget call;
    d = BuildOf(dict);
    EXPECT_EQ(call.used(), 0u);
    SegmentCached(text.data(), text.size(), *d, true);
    EXPECT_GT(call.peak(), 0u);  // the call's own working memory counts
    d.reset();
    EXPECT_EQ(call.used(), 0u);
  }
}

// A dictionary file for SegmentWithCache, with times set explicitly so that
// every version has a stamp of its own even on a coarse clock.
class LiveFile {
 public:
  explicit LiveFile(const std::string& name)
      : path_(testing::TempDir() + "cached_segmenter_" + std::to_string(getpid()) + "_" + name) {}
  ~LiveFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

  void Write(const std::string& bytes, bool in_place) {
    std::string error;
    if (in_place) {
      int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
      ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
      ::close(fd);
    } else {
      ASSERT_TRUE(WriteFileAtomically(path_, bytes, &error)) << error;
    }
    struct timespec times[2] = {{1000 + ++version_, 0}, {1000 + version_, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }

  // The call through SegmentWithCache on the file opened, or (by_path)
  // through SegmentWithCacheAt.
  std::string Call(DictCache& cache, const std::string& text, bool oneword, bool by_path = false) {
    if (by_path) {
      std::string out;
      if (!SegmentWithCacheAt(cache, path_.c_str(), text.data(), text.size(), oneword, &out))
        return "<no dictionary>";
      return out;
    }
    DictFile f;
    if (!f.Open(path_.c_str())) return "<no dictionary>";
    return SegmentWithCache(cache, path_.c_str(), text.data(), text.size(), f, oneword);
  }

 private:
  std::string path_;
  long version_ = 0;
};

int64_t FarFuture() { return int64_t{1} << 40; }

TEST(CachedSegmenter, FileChangesAreSeenAtTheNextCall) {
  testgen::Generator gen(11, testgen::Shape{30, 12, 10, 200, 0.0});
  std::string a = SizableDictionary(&gen), text = gen.Text();
  std::mt19937_64 rng(3);
  std::string b = Scramble(a, &rng);
  std::string c = gen.Dictionary();
  ASSERT_EQ(a.size(), b.size());
  ASSERT_NE(Uncached(a, text, true), Uncached(b, text, true));
  for (bool by_path : {false, true}) {
    SCOPED_TRACE(by_path ? "by path" : "on the file opened");
    LiveFile file("changes.dat");
    DictCache cache(64u << 20, FarFuture);  // every file counts as settled

    struct Step {
      const char* what;
      std::string bytes;
      bool in_place;
      uint64_t hits, misses, revalidations;
    } steps[] = {
        {"first call", a, false, 0, 1, 0},
        {"rewritten in place, same size", b, true, 1, 1, 1},
        {"replaced by rename", c, false, 2, 1, 2},
        {"truncated", c.substr(0, c.size() / 2), true, 3, 1, 3},
        {"appended to", c.substr(0, c.size() / 2) + "\xD6\xD0|||", true, 4, 1, 4},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      file.Write(s.bytes, s.in_place);
      for (int k = 0; k < 2; ++k) {  // the first builds, the second hits
        EXPECT_EQ(file.Call(cache, text, k == 1, by_path), Uncached(s.bytes, text, k == 1));
      }
      CacheStats st = cache.Stats();
      EXPECT_EQ(st.hits, s.hits + 1);
      EXPECT_EQ(st.misses, s.misses);
      EXPECT_EQ(st.revalidations, s.revalidations);
      EXPECT_EQ(st.entries, 1u);
    }
  }
}

// A call by path that opens nothing on a hit still sees every change the
// stat shows: the file's mode (its status-change time), its removal, and
// another kind of file in its place.
TEST(CachedSegmenter, CallByPathSeesModeRemovalAndKind) {
  testgen::Generator gen(14, testgen::Shape{30, 12, 10, 200, 0.0});
  std::string a = SizableDictionary(&gen), text = gen.Text();
  LiveFile file("bypath.dat");
  file.Write(a, false);
  DictCache cache(64u << 20, FarFuture);
  const std::string expected = Uncached(a, text, false);
  EXPECT_EQ(file.Call(cache, text, false, true), expected);
  EXPECT_EQ(file.Call(cache, text, false, true), expected);
  EXPECT_EQ(cache.Stats().hits, 1u);

  ASSERT_EQ(::chmod(file.path().c_str(), 0600), 0);
  EXPECT_EQ(file.Call(cache, text, false, true), expected);
  EXPECT_EQ(cache.Stats().revalidations, 1u);  // the entry was dropped, then built again
  EXPECT_EQ(file.Call(cache, text, false, true), expected);
  EXPECT_EQ(cache.Stats().hits, 2u);

  ASSERT_EQ(std::remove(file.path().c_str()), 0);
  EXPECT_EQ(file.Call(cache, text, false, true), "<no dictionary>");
  ASSERT_EQ(::mkfifo(file.path().c_str(), 0644), 0);
  EXPECT_EQ(file.Call(cache, text, false, true), "<no dictionary>");
  EXPECT_EQ(cache.Stats().hits, 2u);
}

// The answer halvok_find takes before it opens anything: only from an indexed
// entry of the file's current stamp, never for a file shorter than the
// header (whose caller reports it), and out untouched otherwise.
TEST(CachedSegmenter, AnswerFromTheCurrentEntryAlone) {
  testgen::Generator gen(15, testgen::Shape{30, 12, 10, 200, 0.0});
  std::string a = SizableDictionary(&gen), text = gen.Text();
  LiveFile file("current.dat");
  file.Write(a, false);
  DictCache cache(64u << 20, FarFuture);
  auto from_entry = [&](std::string* out) {
    return SegmentFromCurrentEntry(cache, file.path().c_str(), text.data(), text.size(), true, out);
  };
  std::string out = "untouched";
  EXPECT_FALSE(from_entry(&out));  // nothing kept yet
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(file.Call(cache, text, true), Uncached(a, text, true));  // builds the entry
  ASSERT_TRUE(from_entry(&out));
  EXPECT_EQ(out, Uncached(a, text, true));
  EXPECT_EQ(cache.Stats().hits, 1u);

  std::mt19937_64 rng(5);
  for (const std::string& bytes : {Scramble(a, &rng), std::string("HLVK\xFF")}) {
    file.Write(bytes, true);
    out = "untouched";
    EXPECT_FALSE(from_entry(&out));  // the kept entry is another version's
    file.Call(cache, text, true);    // and now this version's, where it can be built
    EXPECT_EQ(from_entry(&out), bytes.size() >= kFirstTableOffset);
    if (bytes.size() >= kFirstTableOffset) {
      EXPECT_EQ(out, Uncached(bytes, text, true));
    }
  }
  EXPECT_EQ(out, "untouched");
}

TEST(CachedSegmenter, RecentlyChangedOrOversizedFilesRunUncached) {
  testgen::Generator gen(12, testgen::Shape{30, 12, 10, 200, 0.0});
  std::string a = SizableDictionary(&gen), text = gen.Text();
  LiveFile file("recent.dat");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(file.path(), a, &error));  // changed just now
  DictCache now(64u << 20);
  EXPECT_EQ(file.Call(now, text, false), Uncached(a, text, false));
  EXPECT_EQ(now.Stats().entries, 0u);

  file.Write(a, false);  // settled times
  DictCache small(a.size(), FarFuture);
  EXPECT_EQ(file.Call(small, text, false), Uncached(a, text, false));
  EXPECT_EQ(small.Stats().entries, 0u);
}

TEST(CachedSegmenter, DictionaryThatDoesNotFitIsRememberedAsSuch) {
  testgen::Generator gen(13, testgen::Shape{400, 80, 30, 300, 0.0, 0.0});
  std::string a = SizableDictionary(&gen), text = gen.Text();
  LiveFile file("unindexed.dat");
  file.Write(a, false);
  DictCache cache(a.size() + 64, FarFuture);  // the bytes fit, their index does not
  for (int k = 0; k < 3; ++k) EXPECT_EQ(file.Call(cache, text, true), Uncached(a, text, true));
  CacheStats st = cache.Stats();
  EXPECT_EQ(st.entries, 1u);
  EXPECT_EQ(st.hits, 2u);
  EXPECT_LT(st.bytes, 1024u);
}

}  // namespace
}  // namespace halvok5
