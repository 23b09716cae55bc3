// SPDX-License-Identifier: MIT
// Many segmentations at once on many threads, each with its own DictFile,
// several on the same file: every result must equal the one a single thread
// gets for the same text and dictionary. Built with ThreadSanitizer by
// scripts/suite-tsan, where any shared state between calls shows as a race.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "dict_writer.h"
#include "dictionary.h"
#include "segmenter.h"

namespace halvok5 {
namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 12;

// GBK words; the two-character ones become pair words, the longer ones the
// word lists of their first pair.
const char* const kWords[] = {
    "\xD6\xD0\xBB\xAA",                                          // zhonghua (China)
    "\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA",  // People's Republic of China
    "\xC8\xCB\xC3\xF1",                                          // renmin (people)
    "\xC8\xCB\xC3\xF1\xC9\xFA\xBB\xEE",                          // renmin shenghuo (people's life)
    "\xB9\xB2\xBA\xCD\xB9\xFA",                                  // gongheguo (republic)
    "\xB3\xC9\xC1\xA2",                                          // chengli (found)
    "\xC9\xFA\xBB\xEE",                                          // shenghuo (life)
    "\xCB\xAE\xC6\xBD",                                          // shuiping (level)
    "\xB2\xBB\xB6\xCF",                                          // buduan (steadily)
    "\xCC\xE1\xB8\xDF",                                          // tigao (raise)
    "\xBB\xAA\xC8\xCB",                                          // huaren (ethnic Chinese)
    "\xBD\xF1\xCC\xEC",                                          // jintian (today)
    "\xCC\xEC\xC6\xF8",                                          // tianqi (weather)
    "\xCC\xEC\xC6\xF8\xD4\xA4\xB1\xA8",                          // tianqi yubao (weather forecast)
    "\xBA\xDC\xBA\xC3",                                          // henhao (very good)
    "\xCE\xD2\xC3\xC7",                                          // women (we)
    "\xCE\xD2\xC3\xC7\xB5\xC4",                                  // womende (our)
    "\xD1\xA7\xCF\xB0",                                          // xuexi (study)
    "\xD1\xA7\xCF\xB0\xBA\xBA\xD3\xEF",                          // xuexi hanyu (study Chinese)
    "\xBA\xBA\xD3\xEF",                                          // hanyu (Chinese language)
    "\xD6\xD0\xCE\xC4",                                          // zhongwen (Chinese)
    "\xB7\xD6\xB4\xCA",                                          // fenci (word segmentation)
};

// "Since the founding of the People's Republic of China, people's living
// standards have steadily risen. The weather is fine today; we study Chinese
// and Chinese word segmentation."
const char kSentence[] =
    "\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA\xB3\xC9\xC1\xA2\xD2\xD4\xC0\xB4"
    "\xA3\xAC\xC8\xCB\xC3\xF1\xC9\xFA\xBB\xEE\xCB\xAE\xC6\xBD\xB2\xBB\xB6\xCF\xCC\xE1\xB8\xDF"
    "\xA1\xA3\xBD\xF1\xCC\xEC\xCC\xEC\xC6\xF8\xBA\xDC\xBA\xC3\xA3\xAC\xCE\xD2\xC3\xC7\xD1\xA7"
    "\xCF\xB0\xBA\xBA\xD3\xEF\xBA\xCD\xD6\xD0\xCE\xC4\xB7\xD6\xB4\xCA\xA1\xA3";

// A dictionary holding every `step`-th word of kWords, from `from` on.
DictModel ModelOf(size_t from, size_t step) {
  std::vector<std::string> words;
  for (size_t k = from; k < sizeof kWords / sizeof kWords[0]; k += step) words.push_back(kWords[k]);
  return GroupWordsByFirstPair(words);
}

// Texts of several shapes: the sentence, the sentence mixed with ASCII and
// repeated many times, and one that ends in a lone lead byte.
std::vector<std::string> Texts() {
  std::string mixed;
  for (int k = 0; k < 200; ++k)
    mixed += std::string(kSentence) + " line " + std::to_string(k) + "\n";
  return {kSentence, mixed, std::string(kSentence) + "abc\xD6"};
}

// A file in the test's temporary directory, removed with the object.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& bytes)
      : path_(testing::TempDir() + "concurrent_segment_" + std::to_string(getpid()) + "_" + name) {
    std::string error;
    if (!WriteFileAtomically(path_, bytes, &error)) ADD_FAILURE() << error;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// How a call reaches the dictionary's bytes: table by table with pread, a
// copy of the whole file, or bytes handed over in memory.
enum class Access { kPread, kWholeCopy, kBytes };

struct Job {
  const TempFile* dict;
  const std::string* text;
  bool oneword;
  Access access;
  std::string expected;
};

// One call with its own DictFile; "<open failed>" when the file cannot be opened.
std::string SegmentOnce(const std::string& path, const std::string& text, bool oneword,
                        Access access) {
  DictFile dict;
  if (access == Access::kBytes) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return "<open failed>";
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(fp)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(fp);
    dict.OpenBytes(std::move(bytes));
  } else if (!dict.Open(path.c_str())) {
    return "<open failed>";
  }
  const ReadMode mode = access == Access::kPread       ? ReadMode::kTables
                        : access == Access::kWholeCopy ? ReadMode::kWhole
                                                       : ReadMode::kAuto;
  return Segment(text.data(), text.size(), dict, oneword, mode);
}

// Starts `threads` threads at once, each running body(thread index), and joins them.
template <typename Body>
void RunTogether(int threads, Body body) {
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < threads) std::this_thread::yield();
      body(t);
    });
  }
  for (std::thread& th : pool) th.join();
}

TEST(ConcurrentSegment, ManyThreadsMatchSingleThreadedRuns) {
  const TempFile all("all.dat", SerializeDictionary(ModelOf(0, 1)));
  const TempFile odd("odd.dat", SerializeDictionary(ModelOf(1, 2)));
  const TempFile third("third.dat", SerializeDictionary(ModelOf(0, 3)));
  const std::vector<std::string> texts = Texts();

  std::vector<Job> jobs;
  for (const TempFile* d : {&all, &odd, &third})
    for (const std::string& text : texts)
      for (bool oneword : {false, true})
        for (Access access : {Access::kPread, Access::kWholeCopy, Access::kBytes})
          jobs.push_back({d, &text, oneword, access, ""});
  for (Job& j : jobs) j.expected = SegmentOnce(j.dict->path(), *j.text, j.oneword, j.access);
  // The fixture must exercise every list: each dictionary finds words in the sentence.
  for (const Job& j : jobs) ASSERT_GT(j.expected.size(), 8u) << j.dict->path();

  // Each thread walks the whole table from its own starting point, so every
  // file is read by many threads at the same moment.
  std::vector<std::vector<std::string>> mismatches(kThreads);
  RunTogether(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      for (size_t k = 0; k < jobs.size(); ++k) {
        const Job& j = jobs[(k + static_cast<size_t>(t) * 7) % jobs.size()];
        if (SegmentOnce(j.dict->path(), *j.text, j.oneword, j.access) != j.expected)
          mismatches[t].push_back(j.dict->path() + (j.oneword ? " oneword" : ""));
      }
    }
  });
  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(testing::Message() << "thread " << t);
    EXPECT_TRUE(mismatches[t].empty())
        << mismatches[t].size() << " results differ, first " << mismatches[t].front();
  }
}

TEST(ConcurrentSegment, FileReplacedDuringCallsGivesOldOrNewResult) {
  const std::string a = SerializeDictionary(ModelOf(0, 2));
  const std::string b = SerializeDictionary(ModelOf(1, 2));
  TempFile file("replaced.dat", a);
  const std::string text = Texts()[1];
  std::string expected_a, expected_b;
  {
    TempFile only_b("replaced_b.dat", b);
    expected_a = SegmentOnce(file.path(), text, true, Access::kPread);
    expected_b = SegmentOnce(only_b.path(), text, true, Access::kPread);
  }
  ASSERT_NE(expected_a, expected_b);

  // Thread 0 swaps the file's content by rename while the others segment.
  std::atomic<bool> done{false};
  std::vector<int> seen_a(kThreads), seen_b(kThreads), other(kThreads);
  RunTogether(kThreads, [&](int t) {
    if (t == 0) {
      std::string error;
      for (int k = 0; k < 200; ++k) WriteFileAtomically(file.path(), k % 2 ? a : b, &error);
      done.store(true);
      return;
    }
    const Access access = t % 2 ? Access::kPread : Access::kWholeCopy;
    while (!done.load()) {
      std::string got = SegmentOnce(file.path(), text, true, access);
      if (got == expected_a)
        ++seen_a[t];
      else if (got == expected_b)
        ++seen_b[t];
      else
        ++other[t];
    }
  });
  for (int t = 1; t < kThreads; ++t) {
    SCOPED_TRACE(testing::Message() << "thread " << t);
    EXPECT_EQ(other[t], 0) << seen_a[t] << " old, " << seen_b[t] << " new results";
  }
}

}  // namespace
}  // namespace halvok5
