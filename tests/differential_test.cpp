// SPDX-License-Identifier: MIT
// The product against the reference on generated dictionaries and texts.
// Every case is reproducible from its seed: HALVOK5_SEED=N runs that case alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "compare.h"
#include "generator.h"

namespace halvok5 {
namespace testgen {
namespace {

struct Run {
  const char* name;
  Shape shape;
  int cases;
  uint64_t first_seed;
};

void Check(const Run& run, uint64_t seed) {
  Generator gen(seed, run.shape);
  std::string dict = gen.Dictionary();
  std::string path = testing::TempDir() + "halvok5_diff_" + std::to_string(getpid()) + "_" +
                     std::to_string(seed) + ".dat";
  for (int t = 0; t < 3; ++t) {
    std::string text = gen.Text();
    bool oneword = (seed + t) % 2 == 0;
    std::string want = ReferenceResult(path, dict, text, oneword);
    std::string got = (seed + t) % 3 == 0 ? ProductFileResult(path, dict, text, oneword)
                                          : ProductResult(dict, text, oneword);
    if (want != got) {
      ADD_FAILURE() << run.name << ": seed " << seed << " text " << t << " oneword " << oneword
                    << " (rerun with HALVOK5_SEED=" << seed << ")\n"
                    << "  dictionary: " << Hex(dict.substr(0, 400)) << "\n"
                    << "  text: " << Hex(text.substr(0, 400)) << "\n"
                    << DescribeDifference(want, got);
      break;
    }
  }
  std::remove(path.c_str());
}

void RunAll(const Run& run) {
  if (const char* only = std::getenv("HALVOK5_SEED")) {
    Check(run, std::strtoull(only, nullptr, 10));
    return;
  }
  for (int k = 0; k < run.cases && !testing::Test::HasFailure(); ++k)
    Check(run, run.first_seed + k);
}

TEST(Differential, SmallAlphabetManyHits) { RunAll({"small", Shape{8, 5, 5, 40, 0.3}, 3000, 1}); }

TEST(Differential, DamagedDictionaries) {
  RunAll({"damaged", Shape{10, 6, 6, 60, 1.0}, 2000, 100000});
}

TEST(Differential, ListsGrowFarPastTheirFirstSize) {
  // Wide alphabet, many pairs and long texts: every result list ends up many
  // times larger than 10000 bytes.
  RunAll({"long", Shape{3000, 400, 60, 40000, 0.0, 0.0}, 3, 200000});
}

}  // namespace
}  // namespace testgen
}  // namespace halvok5
