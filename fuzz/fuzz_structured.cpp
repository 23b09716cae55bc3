// SPDX-License-Identifier: MIT
// libFuzzer target that builds a well-formed dictionary and a text over a
// small alphabet from the input (structured_case.h), damages the dictionary,
// and checks the product against the reference as fuzz_segment does.
#include <cstdio>
#include <cstdlib>

#include "alloc_counter.h"
#include "fuzz_check.h"
#include "structured_case.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvok5::fuzzcheck::SetAllocAbortLimit(256u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvok5::fuzzcheck::FuzzCase c;
  if (!halvok5::fuzzcheck::BuildStructuredCase(data, size, &c)) return -1;
  halvok5::fuzzcheck::CheckResult r = halvok5::fuzzcheck::CheckCase(c);
  if (!r.problem.empty()) {
    std::fprintf(stderr, "\n%s\n", r.problem.c_str());
    std::abort();
  }
  return 0;
}
