// SPDX-License-Identifier: MIT
// Runs the product and the reference on the same dictionary bytes and text.
#ifndef HALVOK5_TESTS_COMPARE_H_
#define HALVOK5_TESTS_COMPARE_H_

#include <string>

namespace halvok5 {
namespace testgen {

// The product's result for a dictionary held in memory.
std::string ProductResult(const std::string& dict, const std::string& text, bool oneword);
// The product's result through a real file (written to path first), read table by table.
std::string ProductFileResult(const std::string& path, const std::string& dict,
                              const std::string& text, bool oneword);
// The reference's result, through a real file (written to path first).
std::string ReferenceResult(const std::string& path, const std::string& dict,
                            const std::string& text, bool oneword);

// A readable account of two differing results: both as entries in hex, and
// the first byte where they part.
std::string DescribeDifference(const std::string& want, const std::string& got);

// Bytes as space-separated hex pairs.
std::string Hex(const std::string& bytes);

}  // namespace testgen
}  // namespace halvok5

#endif  // HALVOK5_TESTS_COMPARE_H_
