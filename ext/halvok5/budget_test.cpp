// SPDX-License-Identifier: MIT
#include "budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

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

TEST(Budget, ScratchBlocksFreedByACallServeTheNextOnesUpToTheKeptBytes) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "scratch blocks are not kept in this build";
  const void* first;
  {
    Vec<uint32_t> v(kScratchMinBytes / 4 + 1, 9);  // the class of 128 KB
    first = v.data();
    EXPECT_EQ(v.back(), 9u);
  }
  {
    Vec<uint8_t> again(kScratchMinBytes * 2, 0);  // same class: the same block
    EXPECT_EQ(again.data(), first);
    Vec<uint8_t> other(kScratchMinBytes * 2, 0);  // while it is taken: a new one
    EXPECT_NE(other.data(), first);
  }
  // Blocks freed past the kept bytes go back to the system (on a thread of
  // its own, whose pool starts empty).
  size_t kept_after_free = 0, kept_after_take = 0;
  std::thread([&] {
    {
      std::vector<Vec<uint8_t>> big;
      for (size_t k = 0; k <= kScratchKeptBytes / kScratchMaxBytes; ++k)
        big.emplace_back(kScratchMaxBytes, 1);
    }
    kept_after_free = ScratchBytesKept();
    Vec<uint8_t> taken(kScratchMaxBytes, 1);
    kept_after_take = ScratchBytesKept();
  }).join();
  EXPECT_EQ(kept_after_free, kScratchKeptBytes);
  EXPECT_EQ(kept_after_take, kScratchKeptBytes - kScratchMaxBytes);
}

TEST(Budget, AScratchBlockFreedOnAnotherThreadIsKeptThere) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "scratch blocks are not kept in this build";
  auto v = std::make_unique<Vec<uint8_t>>(kScratchMinBytes, 5);
  const void* block = v->data();
  bool reused = false;
  std::thread([&] {
    v.reset();
    Vec<uint8_t> mine(kScratchMinBytes, 6);
    reused = mine.data() == block;
  }).join();
  EXPECT_TRUE(reused);
}

}  // namespace
}  // namespace halvok5
