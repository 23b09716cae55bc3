// SPDX-License-Identifier: MIT
// Cached cuts in the core, without PHP, timed part by part: the open and
// fstat of the dictionary, the cache's lookup, decoding the text, the cut,
// and the call's end (freeing, closing the file), each after a sleep (the caches and predictors
// then find the call cold, as bench/cold_calls.sh finds it through PHP) or back to back. First it
// times the memory alone: a chain of dependent misses and as many independent lines, each after a
// sleep, which give a cold miss's latency and how many overlap.
//   cold_calls_core TEXT.utf8 DICT [CALLS] [SLEEP_US]
// Prints the median microseconds of each part and the median page faults of
// a call (SLEEP_US 0: back to back; default 20000; CALLS default 200).
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "budget.h"
#include "cached_cut.h"
#include "cut_call.h"
#include "cutter.h"
#include "dict_cache.h"
#include "text_codec.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long MinorFaults() {
  rusage r;
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// Cold lines of a 64 MB block on huge pages where the system gives them:
// 1,000 read one after another, each address from the line before, then
// 1,000 read with addresses known ahead.
void TimeMemory(int sleep_us) {
  const size_t bytes = size_t{64} << 20, lines = bytes / 64;
  void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return;
  madvise(map, bytes, MADV_HUGEPAGE);
  char* p = static_cast<char*>(map);
  std::memset(p, 1, bytes);
  std::mt19937_64 rng(1);
  constexpr int kLines = 1000;
  std::vector<size_t> chain(kLines);
  for (size_t& o : chain) o = rng() % lines * 64;
  for (int k = 0; k < kLines; ++k) std::memcpy(p + chain[k], &chain[(k + 1) % kLines], 8);
  std::vector<double> dependent, independent;
  volatile size_t sink = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<size_t> spread(kLines);
    for (size_t& o : spread) o = rng() % lines * 64;
    usleep(sleep_us);
    const Clock::time_point t0 = Clock::now();
    if (round % 2 == 0) {
      size_t at = chain[0];
      for (int k = 0; k < kLines; ++k) std::memcpy(&at, p + at, 8);
      sink = at;
      dependent.push_back(Micros(t0, Clock::now()));
    } else {
      size_t sum = 0;
      for (size_t o : spread) sum += static_cast<unsigned char>(p[o]);
      sink = sum;
      independent.push_back(Micros(t0, Clock::now()));
    }
  }
  (void)sink;
  munmap(map, bytes);
  std::printf("memory: %d cold lines dependent %.1f us (%.0f ns each), independent %.1f us\n",
              kLines, Median(dependent), Median(dependent) * 1000 / kLines, Median(independent));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace halvok5;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TEXT.utf8 DICT [CALLS] [SLEEP_US]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  const char* path = argv[2];
  const int calls = argc > 3 ? std::atoi(argv[3]) : 200;
  const int sleep_us = argc > 4 ? std::atoi(argv[4]) : 20000;
  if (FindInvalidUtf8(text) != std::string_view::npos) {
    std::fprintf(stderr, "%s is not UTF-8\n", argv[1]);
    return 1;
  }
  if (sleep_us > 0) TimeMemory(sleep_us);

  DictCache cache(size_t{256} << 20);
  constexpr int kParts = 5;
  const char* names[kParts] = {"open", "lookup", "decode", "cut", "end"};
  std::vector<double> parts[kParts];
  std::vector<double> faults;
  for (int k = -5; k < calls; ++k) {  // five calls first: the entry is built
    if (k >= 0 && sleep_us > 0) usleep(sleep_us);
    const long faults_before = MinorFaults();
    Clock::time_point t[kParts + 1];
    t[0] = Clock::now();
    {
      CallBudget budget;
      DictFile dict;
      std::string cause;
      if (!OpenDictionaryFile(path, &dict, &cause)) {
        std::fprintf(stderr, "%s: %s\n", path, cause.c_str());
        return 1;
      }
      t[1] = Clock::now();
      std::shared_ptr<const CachedSection> kept = SectionFromCache(cache, path, dict);
      t[2] = Clock::now();
      if (!kept) {
        std::fprintf(stderr, "%s: not kept by the cache (no section, or changed lately)\n", path);
        return 1;
      }
      CharText chars;
      DecodeUtf8(text, &chars);
      t[3] = Clock::now();
      bool damaged = false;
      const Vec<Token> tokens = Cut(chars, kept->section(), false, &damaged);
      t[4] = Clock::now();
    }
    t[5] = Clock::now();
    if (k < 0) continue;
    faults.push_back(static_cast<double>(MinorFaults() - faults_before));
    for (int s = 0; s < kParts; ++s) parts[s].push_back(Micros(t[s], t[s + 1]));
  }
  double total = 0;
  std::printf("%s, %d calls:", sleep_us > 0 ? "after a sleep" : "back to back", calls);
  for (int s = 0; s < kParts; ++s) {
    std::printf(" %s %.1f", names[s], Median(parts[s]));
    total += Median(parts[s]);
  }
  std::printf(" (sum %.1f us), page faults %.0f\n", total, Median(faults));
  return 0;
}
