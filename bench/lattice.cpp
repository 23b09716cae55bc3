// SPDX-License-Identifier: MIT
// The kernel modulo 2^64 is reached in four steps of 16 bits: a reduced basis
// of the solutions modulo 2^k spans, with small coefficients, the solutions
// modulo 2^(k+16), so every reduction works on entries of some 20 bits, where
// long double Gram-Schmidt is exact enough.
#include "lattice.h"

#include <cmath>
#include <utility>

namespace halvok5 {
namespace bench {
namespace {

using Real = long double;

Real Dot(const IntRow& x, const std::vector<Real>& y) {
  Real s = 0;
  for (size_t i = 0; i < x.size(); ++i) s += static_cast<Real>(x[i]) * y[i];
  return s;
}

Real Dot(const std::vector<Real>& x, const std::vector<Real>& y) {
  Real s = 0;
  for (size_t i = 0; i < x.size(); ++i) s += x[i] * y[i];
  return s;
}

// sum row[i] * a[i], modulo 2^64.
uint64_t DotMod64(const IntRow& row, const std::vector<uint64_t>& a) {
  uint64_t s = 0;
  for (size_t i = 0; i < a.size(); ++i) s += static_cast<uint64_t>(row[i]) * a[i];
  return s;
}

// Gram-Schmidt data of a basis: star[k] the orthogonalised rows, mu[k][j] the
// coefficients, norm[k] = |star[k]|^2.
struct GramSchmidt {
  std::vector<std::vector<Real>> star, mu;
  std::vector<Real> norm;

  explicit GramSchmidt(size_t n) : star(n), mu(n, std::vector<Real>(n, 0)), norm(n, 0) {}

  void Row(const std::vector<IntRow>& b, size_t k) {
    star[k].assign(b[k].begin(), b[k].end());
    for (size_t j = 0; j < k; ++j) {
      mu[k][j] = norm[j] > 0 ? Dot(b[k], star[j]) / norm[j] : 0;
      for (size_t i = 0; i < star[k].size(); ++i) star[k][i] -= mu[k][j] * star[j][i];
    }
    norm[k] = Dot(star[k], star[k]);
  }
};

// The inverse of odd u modulo 2^16.
uint32_t InverseMod16(uint32_t u) {
  uint32_t x = u;  // correct to 3 bits; each step doubles them
  for (int k = 0; k < 4; ++k) x = x * (2 - u * x);
  return x & 0xFFFF;
}

}  // namespace

void ReduceLll(std::vector<IntRow>* basis) {
  std::vector<IntRow>& b = *basis;
  const size_t n = b.size();
  if (n < 2) return;
  const Real delta = 0.99L;
  GramSchmidt gs(n);
  gs.Row(b, 0);
  size_t k = 1;
  while (k < n) {
    gs.Row(b, k);  // rows before k may have changed since row k was last seen
    for (size_t j = k; j-- > 0;) {
      Real q = std::nearbyint(gs.mu[k][j]);
      if (q == 0) continue;
      int64_t iq = static_cast<int64_t>(q);
      for (size_t i = 0; i < b[k].size(); ++i) b[k][i] -= iq * b[j][i];
      for (size_t i = 0; i < j; ++i) gs.mu[k][i] -= q * gs.mu[j][i];
      gs.mu[k][j] -= q;
    }
    gs.Row(b, k);  // the exact rows again, so rounding errors do not pile up
    if (gs.norm[k] >= (delta - gs.mu[k][k - 1] * gs.mu[k][k - 1]) * gs.norm[k - 1]) {
      ++k;
    } else {
      std::swap(b[k], b[k - 1]);
      gs.Row(b, k - 1);
      if (k > 1) --k;
    }
  }
}

std::vector<IntRow> ShortKernelBasis(const std::vector<uint64_t>& a) {
  const size_t n = a.size();
  std::vector<IntRow> v(n, IntRow(n, 0));
  for (size_t i = 0; i < n; ++i) v[i][i] = 1;
  for (unsigned shift = 0; shift < 64; shift += 16) {
    // Every row solves the congruence modulo 2^shift; s holds the next 16 bits.
    std::vector<uint32_t> s(n);
    size_t p = n;
    int low = 16;
    for (size_t j = 0; j < n; ++j) {
      s[j] = static_cast<uint32_t>(DotMod64(v[j], a) >> shift) & 0xFFFF;
      int t = 0;
      while (t < 16 && !(s[j] >> t & 1)) ++t;
      if (t < low) low = t, p = j;
    }
    if (p == n) continue;  // every row already solves it modulo 2^(shift+16)
    const uint32_t inverse = InverseMod16(s[p] >> low);
    const int64_t m = int64_t{1} << (16 - low);
    std::vector<IntRow> next(n, IntRow(n, 0));
    for (size_t j = 0; j < n; ++j) {
      // Row j of the new basis: v[j] - q * v[p] for j != p, m * v[p] for p.
      int64_t q = j == p ? 0 : static_cast<int64_t>(((s[j] >> low) * inverse) & (m - 1));
      for (size_t i = 0; i < n; ++i) next[j][i] = j == p ? m * v[p][i] : v[j][i] - q * v[p][i];
    }
    ReduceLll(&next);
    v = std::move(next);
  }
  std::vector<IntRow> out;
  for (IntRow& row : v)
    if (DotMod64(row, a) == 0) out.push_back(std::move(row));
  return out;
}

}  // namespace bench
}  // namespace halvok5
