// SPDX-License-Identifier: MIT
// The fuzz targets' check in the ordinary build: every input the fuzzers ever
// failed on (fuzz/regressions/<target>/NAME.bin, one named test each), every
// seed of the corpus, and a seeded sweep of structure-aware cases must give
// the reference's bytes within the memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "structured_case.h"

namespace halvok5 {
namespace fuzzcheck {
namespace {

namespace fs = std::filesystem;

struct InputFile {
  std::string target;  // "segment" or "structured"
  fs::path path;
};

void PrintTo(const InputFile& f, std::ostream* os) { *os << f.path.string(); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<InputFile> ListInputs(const char* kind) {
  std::vector<InputFile> files;
  for (const char* target : {"segment", "structured"}) {
    fs::path dir = fs::path(HALVOK5_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".bin")
        files.push_back({target, e.path()});
  }
  std::sort(files.begin(), files.end(),
            [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  return files;
}

// Decodes a stored input as its target does; false when the target would refuse it.
bool Decode(const InputFile& f, FuzzCase* c) {
  std::string bytes = ReadAll(f.path);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  return f.target == "segment" ? SplitRawInput(p, bytes.size(), c)
                               : BuildStructuredCase(p, bytes.size(), c);
}

class FuzzRegression : public testing::TestWithParam<InputFile> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

TEST_P(FuzzRegression, AgreesWithReference) {
  FuzzCase c;
  ASSERT_TRUE(Decode(GetParam(), &c)) << GetParam().path;
  c.via_file = true;  // cheap here: check the on-disk path as well
  CheckResult r = CheckCase(c);
  EXPECT_EQ(r.problem, "");
}

std::string RegressionName(const testing::TestParamInfo<InputFile>& info) {
  std::string name = info.param.target + "_" + info.param.path.stem().string();
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Found, FuzzRegression, testing::ValuesIn(ListInputs("regressions")),
                         RegressionName);

TEST(FuzzCorpus, EverySeedAgreesWithReference) {
  std::vector<InputFile> seeds = ListInputs("corpus");
  ASSERT_FALSE(seeds.empty()) << "no seeds under " << HALVOK5_FUZZ_DIR << "/corpus";
  for (const InputFile& f : seeds) {
    SCOPED_TRACE(f.path.string());
    FuzzCase c;
    ASSERT_TRUE(Decode(f, &c));
    c.via_file = true;
    EXPECT_EQ(CheckCase(c).problem, "");
  }
}

TEST(FuzzCorpus, SeededStructuredCasesAgreeWithReference) {
  std::mt19937_64 rng(5);
  for (int k = 0; k < 3000; ++k) {
    std::string bytes(1 + rng() % 1500, '\0');
    for (char& ch : bytes) ch = static_cast<char>(rng());
    FuzzCase c;
    ASSERT_TRUE(
        BuildStructuredCase(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &c));
    CheckResult r = CheckCase(c);
    if (!r.problem.empty()) {
      ADD_FAILURE() << "structured case " << k << " (input " << Hex(bytes) << "):\n" << r.problem;
      return;
    }
  }
}

}  // namespace
}  // namespace fuzzcheck
}  // namespace halvok5
