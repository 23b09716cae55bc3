// SPDX-License-Identifier: MIT
// Many threads segmenting through one dictionary cache at once: several files,
// a limit that holds only some of their entries (so entries are evicted while
// other threads use them), and one file replaced by rename again and again.
// Every result must equal the uncached one for the file version the call
// opened. Built with ThreadSanitizer by scripts/suite-tsan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "cached_segmenter.h"
#include "dict_writer.h"
#include "generator.h"
#include "segmenter.h"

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

std::string Cached(DictCache& cache, const std::string& path, const std::string& text,
                   bool oneword) {
  DictFile f;
  if (!f.Open(path.c_str())) return "<no dictionary>";
  return SegmentWithCache(cache, path.c_str(), text.data(), text.size(), f, oneword);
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

  std::atomic<int> ready{0};
  std::atomic<bool> done{false};
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> pool;
  for (int th = 0; th < kThreads; ++th) {
    pool.emplace_back([&, th] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      if (th == 0) {
        for (long v = 1; v <= 200; ++v) WriteVersion(paths[2], dicts[v % 2 ? 3 : 2], v);
        done.store(true);
        return;
      }
      for (int round = 0; round < kRounds || !done.load(); ++round) {
        size_t f = static_cast<size_t>(th + round) % paths.size();
        size_t t = static_cast<size_t>(round) % texts.size();
        std::string got = Cached(cache, paths[f], texts[t], t % 2 == 1);
        bool ok = f < 2 ? got == want[f][t] : got == want[2][t] || got == want[3][t];
        if (!ok) ++wrong[th];
      }
    });
  }
  for (std::thread& th : pool) th.join();
  for (int th = 0; th < kThreads; ++th) EXPECT_EQ(wrong[th], 0) << "thread " << th;
  CacheStats st = cache.Stats();
  EXPECT_GT(st.hits, 0u);
  EXPECT_GT(st.misses + st.revalidations, 3u);
  EXPECT_LE(st.bytes, st.limit);
  // After the last replacement every thread sees the final version.
  for (size_t t = 0; t < texts.size(); ++t)
    EXPECT_EQ(Cached(cache, paths[2], texts[t], t % 2 == 1), want[2][t]);
  for (const std::string& p : paths) std::remove(p.c_str());
}

}  // namespace
}  // namespace halvok5
