// SPDX-License-Identifier: MIT
// Many threads segmenting through one dictionary cache at once: several files,
// a limit that holds only some of their entries (so entries are evicted while
// other threads use them), and one file replaced by rename again and again;
// then the same with halvok_cut's calls among them, whose sections are
// entries of their own beside the scan's. Every result must equal the
// uncached one for the file version the call opened. Built with
// ThreadSanitizer by scripts/suite-tsan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cached_cut.h"
#include "cached_segmenter.h"
#include "cut_call.h"
#include "dict_writer.h"
#include "generator.h"
#include "seg_section_tool.h"
#include "segmenter.h"
#include "text_codec.h"

namespace halvok5 {
namespace {

constexpr int kThreads = 12;
constexpr int kRounds = 40;

int64_t FarFuture() { return int64_t{1} << 40; }

// Writes bytes to path by rename, with times of its own (version), so that
// every version has its own stamp however coarse the clock.
void WriteVersion(const std::string& path, const std::string& bytes, long version) {
  std::string error;
  std::string tmp = path + ".tmp";
  if (!WriteFileAtomically(tmp, bytes, &error)) ADD_FAILURE() << error;
  struct timespec times[2] = {{1000 + version, 0}, {1000 + version, 0}};
  ::utimensat(AT_FDCWD, tmp.c_str(), times, 0);
  std::rename(tmp.c_str(), path.c_str());
}

std::string Uncached(const std::string& dict, const std::string& text, bool oneword) {
  DictFile f;
  f.OpenBytes(std::vector<uint8_t>(dict.begin(), dict.end()));
  return Segment(text.data(), text.size(), f, oneword);
}

// The call on the file opened, or (by_path) the one that opens it only when
// the cache has no entry for its path's stamp.
std::string Cached(DictCache& cache, const std::string& path, const std::string& text, bool oneword,
                   bool by_path = false) {
  if (by_path) {
    std::string out;
    if (!SegmentWithCacheAt(cache, path.c_str(), text.data(), text.size(), oneword, &out))
      return "<no dictionary>";
    return out;
  }
  DictFile f;
  if (!f.Open(path.c_str())) return "<no dictionary>";
  return SegmentWithCache(cache, path.c_str(), text.data(), text.size(), f, oneword);
}

// Runs kThreads threads started together: thread 0 writes versions 1..200
// of path, odd ones c and even ones b, while each other thread calls
// check(thread, round) for kRounds rounds and on until the writer is done.
// Returns, per thread, the rounds whose check failed.
std::vector<int> RaceWithRewrites(const std::string& path, const std::string& b,
                                  const std::string& c,
                                  const std::function<bool(int, int)>& check) {
  std::atomic<int> ready{0};
  std::atomic<bool> done{false};
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> pool;
  for (int th = 0; th < kThreads; ++th) {
    pool.emplace_back([&, th] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      if (th == 0) {
        for (long v = 1; v <= 200; ++v) WriteVersion(path, v % 2 ? c : b, v);
        done.store(true);
        return;
      }
      for (int round = 0; round < kRounds || !done.load(); ++round)
        if (!check(th, round)) ++wrong[th];
    });
  }
  for (std::thread& th : pool) th.join();
  return wrong;
}

TEST(ConcurrentCache, ThreadsShareEntriesWhileTheyAreEvictedAndReplaced) {
  const std::string dir = testing::TempDir() + "concurrent_cache_" + std::to_string(getpid()) + "_";
  testgen::Generator gen(21, testgen::Shape{60, 30, 12, 400, 0.0});
  std::vector<std::string> dicts, texts;
  while (dicts.size() < 4) {
    std::string d = gen.Dictionary();
    if (d.size() < 2000) continue;
    dicts.push_back(d);
    texts.push_back(gen.Text());
  }
  std::vector<std::string> paths;
  for (size_t k = 0; k < 3; ++k) {
    paths.push_back(dir + std::to_string(k) + ".dat");
    WriteVersion(paths.back(), dicts[k], 0);
  }
  // File 2 switches between dicts[2] and dicts[3].
  std::vector<std::vector<std::string>> want(dicts.size());
  for (size_t d = 0; d < dicts.size(); ++d)
    for (size_t t = 0; t < texts.size(); ++t)
      want[d].push_back(Uncached(dicts[d], texts[t], t % 2 == 1));

  // Room for about two of the entries.
  size_t kept = 0;
  {
    std::vector<uint8_t> b(dicts[0].begin(), dicts[0].end());
    b.resize(b.size() + DictFile::kPadding, kPastEnd);
    CachedDictionary::Build(b.data(), dicts[0].size(), size_t{1} << 30, &kept);
  }
  DictCache cache(kept * 2 + kept / 2, FarFuture);

  const std::vector<int> wrong =
      RaceWithRewrites(paths[2], dicts[2], dicts[3], [&](int th, int round) {
        size_t f = static_cast<size_t>(th + round) % paths.size();
        size_t t = static_cast<size_t>(round) % texts.size();
        std::string got = Cached(cache, paths[f], texts[t], t % 2 == 1, th % 2 == 0);
        return f < 2 ? got == want[f][t] : got == want[2][t] || got == want[3][t];
      });
  for (int th = 0; th < kThreads; ++th) EXPECT_EQ(wrong[th], 0) << "thread " << th;
  CacheStats st = cache.Stats();
  EXPECT_GT(st.hits, 0u);
  EXPECT_GT(st.misses + st.revalidations, 3u);
  EXPECT_LE(st.bytes, st.limit);
  // After the last replacement every thread sees the final version.
  for (size_t t = 0; t < texts.size(); ++t)
    for (bool by_path : {false, true})
      EXPECT_EQ(Cached(cache, paths[2], texts[t], t % 2 == 1, by_path), want[2][t]);
  for (const std::string& p : paths) std::remove(p.c_str());
}

// dict with a section appended that holds every run of two and three
// characters of text (GBK) from every third character on, with frequencies
// from their places.
std::string WithSection(const std::string& dict, const std::string& text) {
  CharText chars;
  DecodeGbk(text, &chars);
  SegSectionBuilder b;
  for (size_t i = 0; i + 2 <= chars.size(); i += 3)
    for (size_t n = 2; n <= 3 && i + n <= chars.size(); ++n)
      b.Add(chars.utf8.substr(chars.at[i], chars.at[i + n] - chars.at[i]), 1 + i * 7 % 50, "");
  return dict + b.Serialize();
}

// halvok_cut's answer as text: the tokens' places, or the cause.
std::string Cut(DictCache* cache, const std::string& path, const std::string& text, bool search) {
  Vec<Token> tokens;
  std::string cause;
  if (!CutText(text, path.c_str(), true, search, cache, &tokens, &cause)) return cause;
  std::string out;
  for (const Token& t : tokens)
    out += std::to_string(t.offset) + "+" + std::to_string(t.length) + " ";
  return out;
}

TEST(ConcurrentCache, CutsAndScansShareTheCacheWhileEntriesAreEvictedAndReplaced) {
  const std::string dir = testing::TempDir() + "concurrent_cut_" + std::to_string(getpid()) + "_";
  testgen::Generator gen(22, testgen::Shape{60, 30, 12, 400, 0.0});
  std::vector<std::string> dicts, texts;
  while (dicts.size() < 4) {
    std::string d = gen.Dictionary();
    if (d.size() < 2000) continue;
    texts.push_back(gen.Text());
    dicts.push_back(WithSection(d, texts.back()));
  }
  // Each version's answers, from a file of its own read without the cache.
  struct Want {
    std::vector<std::string> scan, cut;  // by text; cut: accurate, then search
  };
  std::vector<Want> want(dicts.size());
  const std::string plain = dir + "plain.dat";
  for (size_t d = 0; d < dicts.size(); ++d) {
    WriteVersion(plain, dicts[d], 0);
    for (size_t t = 0; t < texts.size(); ++t) {
      want[d].scan.push_back(Uncached(dicts[d], texts[t], t % 2 == 1));
      for (bool search : {false, true}) {
        want[d].cut.push_back(Cut(nullptr, plain, texts[t], search));
        ASSERT_NE(want[d].cut.back().find('+'), std::string::npos) << want[d].cut.back();
      }
    }
  }
  std::remove(plain.c_str());
  std::vector<std::string> paths;
  for (size_t k = 0; k < 3; ++k) {
    paths.push_back(dir + std::to_string(k) + ".dat");
    WriteVersion(paths.back(), dicts[k], 0);
  }
  // Room for about three of the six entries of the files.
  size_t bytes = 0;
  {
    DictCache probe(size_t{1} << 30, FarFuture);
    Cut(&probe, paths[0], texts[0], false);
    Cached(probe, paths[0], texts[0], false);
    bytes = probe.Stats().bytes;
    ASSERT_EQ(probe.Stats().entries, 2u);
  }
  DictCache cache(bytes + bytes / 2, FarFuture);

  const std::vector<int> wrong =
      RaceWithRewrites(paths[2], dicts[2], dicts[3], [&](int th, int round) {
        const size_t f = static_cast<size_t>(th + round) % paths.size();
        const size_t t = static_cast<size_t>(round / 2) % texts.size();
        const bool cut = (th + round) % 3 != 0, search = round % 4 >= 2;
        const std::string got = cut ? Cut(&cache, paths[f], texts[t], search)
                                    : Cached(cache, paths[f], texts[t], t % 2 == 1);
        auto as = [&](size_t d) {
          return got == (cut ? want[d].cut[2 * t + search] : want[d].scan[t]);
        };
        return f < 2 ? as(f) : as(2) || as(3);
      });
  for (int th = 0; th < kThreads; ++th) EXPECT_EQ(wrong[th], 0) << "thread " << th;
  CacheStats st = cache.Stats();
  EXPECT_GT(st.hits, 0u);
  EXPECT_GT(st.misses + st.revalidations, 6u);
  EXPECT_LE(st.bytes, st.limit);
  for (size_t t = 0; t < texts.size(); ++t)
    EXPECT_EQ(Cut(&cache, paths[2], texts[t], true), want[2].cut[2 * t + 1]);
  for (const std::string& p : paths) std::remove(p.c_str());
}

}  // namespace
}  // namespace halvok5
