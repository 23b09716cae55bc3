// SPDX-License-Identifier: MIT
// Short integer solutions of one linear congruence modulo 2^64, by lattice
// reduction (LLL), for building hash collisions of a polynomial hash: words
// w and w + d have equal hashes when sum d[i] * a[i] == 0 (mod 2^64), where
// a[i] is the hash's weight of byte i.
#ifndef HALVOK5_LATTICE_H_
#define HALVOK5_LATTICE_H_

#include <cstdint>
#include <vector>

namespace halvok5 {
namespace bench {

using IntRow = std::vector<int64_t>;

// A basis of the lattice {d in Z^n : sum d[i] * a[i] == 0 mod 2^64}, n =
// a.size(), LLL-reduced so that its rows are short (entries of a few units for
// n around 35). Every row is checked exactly; a row that fails is dropped, so
// callers get only true solutions (possibly fewer than n).
std::vector<IntRow> ShortKernelBasis(const std::vector<uint64_t>& a);

// Reduces the rows of basis in place (LLL, delta 0.99; Gram-Schmidt in long
// double, recomputed from the exact rows). REQUIRES: the rows are linearly
// independent and their entries stay far below 2^62 in magnitude.
void ReduceLll(std::vector<IntRow>* basis);

}  // namespace bench
}  // namespace halvok5

#endif  // HALVOK5_LATTICE_H_
