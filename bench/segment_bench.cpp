// SPDX-License-Identifier: MIT
// Benchmarks of the core on the texts scripts/make-corpus writes:
//   floor/DICT           open + one read of the whole dictionary + close
//   halvok5/TEXT         one call as the module makes it: open, Segment, close
//   reference/TEXT       the reference segmenter on the same text and dictionary
//   halvok5-cold/TEXT    (--cold only) as halvok5/TEXT, each call after, untimed,
//                        a 32 MB sweep and a read of the whole dictionary, so that
//                        it starts with cold caches as among other work
// Every benchmark reports bytes processed (text bytes; dictionary bytes for the
// floor). The floor and halvok5 run kRepetitions times, so that with
// --benchmark_enable_random_interleaving their repetitions mix and share the
// load of the machine; the reference runs once. The reference runs on the prose texts only,
// smallest first, and a size whose call is predicted to take longer than --reference_limit seconds
// (from the time per byte of the largest size measured before it; it grows at
// least linearly) is skipped with a message saying so.
//
//   segment_bench --corpus=DIR --dict=FILE [--adversarial_dict=FILE]
//                 [--reference_limit=SECONDS] [--cold=yes] [benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dictionary.h"
#include "segmenter.h"
#ifdef HALVOK5_BENCH_REFERENCE
#include "reference_segmenter.h"
#endif

namespace {

struct Text {
  std::string name;   // e.g. prose-2KB
  std::string bytes;  // GBK
};

// Size labels in ascending order; the corpus holds prose-LABEL.gbk for each.
const char* const kProseSizes[] = {"2KB", "20KB", "200KB", "2MB"};
const char* const kAdversarialSizes[] = {"200KB", "2MB"};
constexpr int kRepetitions = 5;
constexpr double kMinSeconds = 0.2;  // per repetition

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  *out = ss.str();
  return true;
}

// The value of --name=VALUE among argv, removed from argv; fallback if absent.
std::string TakeFlag(int* argc, char** argv, const std::string& name, const std::string& fallback) {
  std::string prefix = "--" + name + "=";
  std::string value = fallback;
  int out = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
      value = argv[i] + prefix.size();
    } else {
      argv[out++] = argv[i];
    }
  }
  *argc = out;
  return value;
}

void Floor(benchmark::State& state, std::string path) {
  uint64_t size = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      state.SkipWithError("cannot open the dictionary");
      break;
    }
    size = static_cast<uint64_t>(st.st_size);
    std::unique_ptr<uint8_t[]> buf(new uint8_t[size ? size : 1]);
    uint64_t got = 0;
    while (got < size) {
      ssize_t r = ::read(fd, buf.get() + got, size - got);
      if (r <= 0) break;
      got += static_cast<uint64_t>(r);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["dict_bytes"] = static_cast<double>(size);
}

// Evicts what a call left in the CPU caches, as other work between calls
// would: writes a buffer larger than them and reads the dictionary whole.
class CacheFlush {
 public:
  explicit CacheFlush(std::string path) : path_(std::move(path)), sweep_(32u << 20) {}
  void operator()() {
    for (size_t k = 0; k < sweep_.size(); k += 64) ++sweep_[k];
    std::string bytes;
    if (ReadFile(path_, &bytes)) benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }

 private:
  std::string path_;
  std::vector<uint8_t> sweep_;
};

void Halvok5(benchmark::State& state, const Text* text, std::string path, bool cold) {
  size_t result = 0;
  std::unique_ptr<CacheFlush> flush;
  if (cold) flush = std::make_unique<CacheFlush>(path);
  for (auto _ : state) {
    if (flush) {
      state.PauseTiming();
      (*flush)();
      state.ResumeTiming();
    }
    halvok5::DictFile dict;
    if (!dict.Open(path.c_str())) {
      state.SkipWithError("cannot open the dictionary");
      break;
    }
    std::string out = halvok5::Segment(text->bytes.data(), text->bytes.size(), dict, false);
    result = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->bytes.size()));
  state.counters["text_bytes"] = static_cast<double>(text->bytes.size());
  state.counters["result_bytes"] = static_cast<double>(result);
}

#ifdef HALVOK5_BENCH_REFERENCE
struct ReferenceRate {
  double seconds_per_byte = 0;  // of the largest text measured so far; 0: none yet
  size_t bytes = 0;
};
ReferenceRate g_reference_rate;
double g_reference_limit = 60;

double CallReference(const Text& text, const std::string& path, size_t* result) {
  std::string out;
  auto t0 = std::chrono::steady_clock::now();
  bool ok = halvok5::reference::SegmentFile(text.bytes, path.c_str(), false, &out);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *result = out.size();
  return ok ? s : -1;
}

// pilot: the smallest text, timed once when nothing smaller was measured yet.
void Reference(benchmark::State& state, const Text* text, const Text* pilot, std::string path) {
  if (g_reference_rate.seconds_per_byte == 0 && pilot != text) {
    size_t ignored;
    double s = CallReference(*pilot, path, &ignored);
    if (s > 0) g_reference_rate = {s / pilot->bytes.size(), pilot->bytes.size()};
  }
  double predicted = g_reference_rate.seconds_per_byte * text->bytes.size();
  if (predicted > g_reference_limit) {
    char msg[200];
    std::snprintf(msg, sizeof msg,
                  "skipped: a call is predicted to take %.0f s (more than the limit of %.0f s)",
                  predicted, g_reference_limit);
    state.SkipWithError(msg);
    return;
  }
  size_t result = 0;
  double total = 0;
  for (auto _ : state) {
    double s = CallReference(*text, path, &result);
    if (s < 0) {
      state.SkipWithError("cannot open the dictionary");
      break;
    }
    total += s;
  }
  if (state.iterations() > 0 && text->bytes.size() >= g_reference_rate.bytes) {
    g_reference_rate = {total / state.iterations() / text->bytes.size(), text->bytes.size()};
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text->bytes.size()));
  state.counters["text_bytes"] = static_cast<double>(text->bytes.size());
  state.counters["result_bytes"] = static_cast<double>(result);
}
#endif

// Loads corpus/NAME.gbk for each size; texts that are missing are reported.
std::vector<std::unique_ptr<Text>> LoadTexts(const std::string& corpus, const char* kind,
                                             const char* const* sizes, size_t n) {
  std::vector<std::unique_ptr<Text>> texts;
  for (size_t k = 0; k < n; ++k) {
    auto t = std::make_unique<Text>();
    t->name = std::string(kind) + "-" + sizes[k];
    if (!ReadFile(corpus + "/" + t->name + ".gbk", &t->bytes)) {
      std::fprintf(stderr, "segment_bench: %s/%s.gbk is missing (run scripts/make-corpus)\n",
                   corpus.c_str(), t->name.c_str());
      continue;
    }
    texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus = TakeFlag(&argc, argv, "corpus", "");
  std::string dict = TakeFlag(&argc, argv, "dict", "");
  std::string adversarial_dict = TakeFlag(&argc, argv, "adversarial_dict", "");
  std::string limit = TakeFlag(&argc, argv, "reference_limit", "60");
  bool cold = TakeFlag(&argc, argv, "cold", "no") != "no";
  benchmark::Initialize(&argc, argv);
  if (corpus.empty() || dict.empty()) {
    std::fprintf(
        stderr,
        "usage: segment_bench --corpus=DIR --dict=FILE [--adversarial_dict=FILE]\n"
        "                     [--reference_limit=SECONDS] [--cold=yes] [benchmark flags]\n");
    return 2;
  }
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  auto prose = LoadTexts(corpus, "prose", kProseSizes, std::size(kProseSizes));
  auto adversarial =
      LoadTexts(corpus, "adversarial", kAdversarialSizes, std::size(kAdversarialSizes));
  if (prose.empty()) return 1;

  auto repeated = [](benchmark::internal::Benchmark* b) {
    b->UseRealTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
  };
  repeated(benchmark::RegisterBenchmark("floor/jieba", Floor, dict));
  for (auto& t : prose) {
    repeated(benchmark::RegisterBenchmark(("halvok5/" + t->name).c_str(), Halvok5, t.get(), dict,
                                          false));
  }
  if (cold) {
    for (auto& t : prose)
      repeated(benchmark::RegisterBenchmark(("halvok5-cold/" + t->name).c_str(), Halvok5, t.get(),
                                            dict, true));
  }
  if (!adversarial_dict.empty()) {
    repeated(benchmark::RegisterBenchmark("floor/adversarial", Floor, adversarial_dict));
    for (auto& t : adversarial) {
      repeated(benchmark::RegisterBenchmark(("halvok5/" + t->name).c_str(), Halvok5, t.get(),
                                            adversarial_dict, false));
    }
  }
#ifdef HALVOK5_BENCH_REFERENCE
  g_reference_limit = std::atof(limit.c_str());
  for (auto& t : prose) {
    benchmark::RegisterBenchmark(("reference/" + t->name).c_str(), Reference, t.get(),
                                 prose.front().get(), dict)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(1);
  }
#else
  (void)limit;
  std::fprintf(stderr,
               "segment_bench: built without the reference segmenter (HALVOK5_TESTS=OFF)\n");
#endif
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
