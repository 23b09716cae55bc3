// SPDX-License-Identifier: MIT
#include "budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace halvok5 {
namespace {

// The space an arena gives an array of n bytes.
size_t ArenaStep(size_t n) {
  const size_t align = alignof(std::max_align_t);
  return (n + align - 1) / align * align;
}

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

TEST(Budget, FilledArraysOverTheScratchSizesAreMappedInWholeHugePagesAndCountedSo) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "scratch blocks are not kept in this build";
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t n = kScratchMaxBytes + 1000;
  CallBudget call;
  {
    FilledVec<uint8_t> big(n, 5);
    FilledVec<uint8_t> top(kScratchMaxBytes, 1);  // the largest scratch block, as for any Vec
    Vec<uint8_t> plain(n, 2);                     // not a filled array: as asked
#if defined(__linux__)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big.data()) % kHuge, 0u);
    // Scratch blocks of whole huge pages start on a huge page's boundary too.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top.data()) % kHuge, 0u);
    EXPECT_EQ(call.used(), (n + kHuge - 1) / kHuge * kHuge + kScratchMaxBytes + n);
#endif
    EXPECT_EQ(big[n - 1], 5);
  }
  EXPECT_EQ(call.used(), 0u);
  // Where the whole pages do not fit the call's limit, the array is
  // allocated as asked.
  CallBudget tight(n + 100);
  FilledVec<uint8_t> v(n, 3);
  EXPECT_EQ(tight.used(), n);
}

TEST(Budget, FilledScratchArraysOnHugePagesAreCountedToTheEndOfTheirLastHugePage) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "scratch blocks are not kept in this build";
#if defined(__linux__)
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t n = kHuge + 1000;  // in a block of two huge pages
  {
    CallBudget call;
    {
      FilledVec<uint8_t> v(n, 1);
      EXPECT_EQ(call.used(), 2 * kHuge);
      Vec<uint8_t> partly(n, 1);  // not a filled array: small pages, as asked
      EXPECT_EQ(call.used(), 2 * kHuge + n);
    }
    EXPECT_EQ(call.used(), 0u);
  }
  // The rest counts against the limit as the array does.
  CallBudget tight(n + 1000);
  EXPECT_THROW(FilledVec<uint8_t>(n, 1), MemoryLimitExceeded);
  EXPECT_EQ(tight.used(), 0u);
  Vec<uint8_t> plain(n, 1);
  EXPECT_EQ(tight.used(), n);
#endif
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

TEST(Budget, ABlockFreedIntoAFullPoolTakesThePlaceOfTheBlocksFreedLongestAgo) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "scratch blocks are not kept in this build";
  constexpr size_t kHalf = kScratchMaxBytes / 2;
  size_t kept_full = 0, kept_after_free = 0, kept_after_take = 0;
  std::thread([&] {
    {
      std::vector<Vec<uint8_t>> small;  // the kept bytes, all in blocks of half the largest
      for (size_t k = 0; k < kScratchKeptBytes / kHalf; ++k) small.emplace_back(kHalf, 1);
    }
    kept_full = ScratchBytesKept();
    { Vec<uint8_t> big(kScratchMaxBytes, 2); }  // a new block; freed, it is kept
    kept_after_free = ScratchBytesKept();
    Vec<uint8_t> again(kScratchMaxBytes, 3);  // so it serves the next one
    kept_after_take = ScratchBytesKept();
  }).join();
  EXPECT_EQ(kept_full, kScratchKeptBytes);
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

TEST(Budget, AnArenaHoldsACallsArraysInOneBlockStillCounted) {
  if (!ScratchBlocksKept()) GTEST_SKIP() << "no kept scratch blocks here";
  CallBudget budget;
  CallArena arena(kScratchMinBytes);
  auto at = [](const Vec<uint32_t>& v) { return reinterpret_cast<uintptr_t>(v.data()); };
  Vec<uint32_t> a(10), b(10);
  EXPECT_EQ(at(b) - at(a), ArenaStep(10 * sizeof(uint32_t)));  // one after the other
  EXPECT_EQ(budget.used(), 2 * 10 * sizeof(uint32_t));
  uintptr_t freed;
  {
    Vec<uint32_t> c(100);
    freed = at(c);
  }
  Vec<uint32_t> d(50);  // the newest, freed, is cut again
  EXPECT_EQ(at(d), freed);
  Vec<uint32_t> big(kScratchMinBytes / sizeof(uint32_t));  // no room: made as without it
  EXPECT_TRUE(at(big) < at(a) || at(big) >= at(a) + kScratchMinBytes);
  {
    CallArena inner(kScratchMinBytes);
    Vec<uint32_t> e(10);
    EXPECT_TRUE(at(e) < at(a) || at(e) >= at(a) + kScratchMinBytes);
    a = Vec<uint32_t>();  // from the outer arena, freed under the inner one
    {
      CallBudget kept(CallBudget::kUnlimited, BudgetUse::kKept);
      Vec<uint32_t> k(10);  // kept data never comes from an arena
      EXPECT_TRUE(at(k) < at(e) || at(k) >= at(e) + kScratchMinBytes);
    }
  }
  b.push_back(1);  // grows out of its place
  EXPECT_EQ(budget.used(), (b.capacity() + d.size() + big.size()) * sizeof(uint32_t));
}

}  // namespace
}  // namespace halvok5
