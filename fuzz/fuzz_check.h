// SPDX-License-Identifier: MIT
// The check that the fuzz targets and the regression tests share: one case
// (dictionary bytes, text bytes, oneword) is segmented by the product and by
// the plain reference segmenter, and the two results must be the same bytes.
// The product's call must also stay within its memory bound.
//
// Raw input layout (the byte-level target and its corpus):
//   byte 0       flags: bit 0 = oneword; bits 1..3 all set = also run the
//                product on a real file (one input in eight, a few system calls)
//   bytes 1..2   big-endian L; the dictionary takes L mod (R + 1) bytes, where
//                R is the number of bytes after these three, so every value
//                of L splits the rest somewhere
//   then         the dictionary bytes, then the text bytes (to the end)
// Inputs shorter than 3 bytes have an empty dictionary and an empty text.
#ifndef HALVOK5_FUZZ_CHECK_H_
#define HALVOK5_FUZZ_CHECK_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvok5 {
namespace fuzzcheck {

// Inputs are capped so that every run stays fast: the reference costs up to
// (text pairs) x (first-level entries) seeks, so its time grows with the
// product of the two sizes. 8 KiB still holds a dictionary of a thousand
// first-level entries and a text of four thousand characters, more than any
// rule of the format needs to show itself.
constexpr size_t kMaxRawInput = 8192;

struct FuzzCase {
  std::string dict;  // the dictionary file's bytes
  std::string text;  // the text as a script passes it (0 bytes included)
  bool oneword = false;
  bool via_file = false;  // also segment through a real file on disk
};

// Splits raw fuzz bytes as laid out above; false (and nothing set) when the
// input is longer than kMaxRawInput.
bool SplitRawInput(const uint8_t* data, size_t size, FuzzCase* out);

// The raw bytes that SplitRawInput turns back into c. REQUIRES: c.dict holds
// at most 65535 bytes.
std::string JoinRawInput(const FuzzCase& c);

// Peak heap bytes one call may use: kBytesPerDictByte for each byte of the
// dictionary it reads (a dictionary in memory counts whole), 64 bytes per text
// byte, and kFixedAllowance for tables whose size depends on neither.
constexpr size_t kBytesPerDictByte = 8;
constexpr size_t kFixedAllowance = 512 * 1024;
size_t MemoryBound(size_t dict_bytes, size_t text_size);

struct CheckResult {
  std::string problem;     // empty when the product agrees with the reference within bounds
  size_t peak_bytes = 0;   // peak heap bytes of the product's in-memory call
  size_t bound_bytes = 0;  // MemoryBound for the case
};

// Runs the reference (stdio over the bytes in memory) and the product (the
// bytes in memory; with c.via_file also a real temporary file) and compares.
CheckResult CheckCase(const FuzzCase& c);

// Bytes as space-separated hex pairs.
std::string Hex(const std::string& bytes);

}  // namespace fuzzcheck
}  // namespace halvok5

#endif  // HALVOK5_FUZZ_CHECK_H_
