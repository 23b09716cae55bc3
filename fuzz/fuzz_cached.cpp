// SPDX-License-Identifier: MIT
// libFuzzer target: the cached path against Segment. The raw bytes split as
// fuzz_check.h lays out (the segment target's corpus serves as seeds); the
// dictionary is built into a cache entry and the text segmented from it, and
// the result must be Segment's bytes on the same dictionary. The entry must
// also stay within a small multiple of the file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "cached_segmenter.h"
#include "fuzz_check.h"
#include "segmenter.h"

namespace {

// An entry holds a few words per byte of its file at most, plus its empty
// indexes.
constexpr size_t kEntryBytesPerDictByte = 40;
constexpr size_t kEntryFixedBytes = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  halvok5::fuzzcheck::SetAllocAbortLimit(256u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  halvok5::fuzzcheck::FuzzCase c;
  if (!halvok5::fuzzcheck::SplitRawInput(data, size, &c)) return -1;  // over the cap: not kept
  std::vector<uint8_t> bytes(c.dict.begin(), c.dict.end());
  halvok5::DictFile file;
  file.OpenBytes(bytes);
  std::string want = halvok5::Segment(c.text.data(), c.text.size(), file, c.oneword);
  bytes.resize(c.dict.size() + halvok5::DictFile::kPadding, halvok5::kPastEnd);
  size_t kept = 0;
  auto entry =
      halvok5::CachedDictionary::Build(bytes.data(), c.dict.size(), size_t{1} << 30, &kept);
  if (!entry) {
    std::fprintf(stderr, "\nno entry was built for a dictionary of %zu bytes\n", c.dict.size());
    std::abort();
  }
  if (kept > kEntryBytesPerDictByte * c.dict.size() + kEntryFixedBytes) {
    std::fprintf(stderr, "\nthe entry takes %zu bytes for a dictionary of %zu\n", kept,
                 c.dict.size());
    std::abort();
  }
  std::string got = halvok5::SegmentCached(c.text.data(), c.text.size(), *entry, c.oneword);
  if (got != want) {
    std::fprintf(
        stderr,
        "\nthe cached result differs from the reference path\n  dictionary: %s\n  text: %s\n"
        "  oneword: %d\n  want: %s\n  got:  %s\n",
        halvok5::fuzzcheck::Hex(c.dict).c_str(), halvok5::fuzzcheck::Hex(c.text).c_str(), c.oneword,
        halvok5::fuzzcheck::Hex(want).c_str(), halvok5::fuzzcheck::Hex(got).c_str());
    std::abort();
  }
  return 0;
}
