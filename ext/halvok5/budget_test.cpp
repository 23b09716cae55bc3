// SPDX-License-Identifier: MIT
#include "budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace halvok5 {
namespace {

TEST(Budget, LargeArraysOfKeptDataAreMappedInWholeHugePagesAndCountedSo) {
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t n = kKeptArrayBytes + 1000;
  std::unique_ptr<Vec<uint8_t>> kept;
  {
    CallBudget budget(CallBudget::kUnlimited, BudgetUse::kKept);
    kept = std::make_unique<Vec<uint8_t>>(n, 7);
    Vec<uint8_t> small(kKeptArrayBytes - 1, 1);  // below the size: allocated as any other
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kept->data()) % kHuge, 0u);
    EXPECT_EQ(budget.used(), kHuge + small.size());
#endif
    EXPECT_EQ((*kept)[n - 1], 7);
  }
  {
    CallBudget call;
    Vec<uint8_t> plain(n, 1);
    EXPECT_EQ(call.used(), n);  // a call's arrays are charged as asked
  }
  // Kept data is freed outside the budget it was built on, as the cache frees it.
  CallBudget own;
  kept.reset();
  EXPECT_EQ(own.used(), 0u);
}

TEST(Budget, AKeptArrayThatDoesNotFitInWholePagesIsAllocatedAsAnyOther) {
  const size_t n = kKeptArrayBytes;
  CallBudget budget(n + 100, BudgetUse::kKept);
  Vec<uint8_t> v(n, 3);
  EXPECT_EQ(budget.used(), n);
  EXPECT_THROW(Vec<uint8_t>(200, 0), MemoryLimitExceeded);
}

}  // namespace
}  // namespace halvok5
