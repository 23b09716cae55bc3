// SPDX-License-Identifier: MIT
// libFuzzer target over raw bytes: a dictionary file, a text and oneword,
// split as fuzz_check.h lays out. The product must give the reference's bytes
// within its memory bound; the first difference aborts with both results.
#include <cstdio>
#include <cstdlib>

#include "alloc_counter.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvok5::fuzzcheck::SetAllocAbortLimit(256u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvok5::fuzzcheck::FuzzCase c;
  if (!halvok5::fuzzcheck::SplitRawInput(data, size, &c)) return -1;  // over the cap: not kept
  halvok5::fuzzcheck::CheckResult r = halvok5::fuzzcheck::CheckCase(c);
  if (!r.problem.empty()) {
    std::fprintf(stderr, "\n%s\n", r.problem.c_str());
    std::abort();
  }
  return 0;
}
