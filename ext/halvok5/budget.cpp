// SPDX-License-Identifier: MIT
#include "budget.h"

#include <cstdint>
#include <mutex>
#include <set>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace halvok5 {
namespace {
thread_local CallBudget* current_budget = nullptr;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;

// The mappings KeptArrayAllocate made, so that a free knows its own.
std::mutex& MappingsLock() {
  static std::mutex m;
  return m;
}
std::set<uintptr_t>& Mappings() {
  static std::set<uintptr_t> s;
  return s;
}

size_t MappedBytes(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }
#endif
}  // namespace

#if defined(__linux__) && defined(MADV_HUGEPAGE)
void* KeptArrayAllocate(size_t n) {
  if (n > static_cast<size_t>(-1) - 2 * kHugePage) return nullptr;
  const size_t bytes = MappedBytes(n);
  if (!CallBudget::Fits(bytes - n)) return nullptr;
  // Mapped one huge page over, then trimmed to start on a huge page's boundary.
  void* raw =
      mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + kHugePage > aligned)
    munmap(reinterpret_cast<void*>(aligned + bytes), start + kHugePage - aligned);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are small
  try {
    std::lock_guard<std::mutex> hold(MappingsLock());
    Mappings().insert(aligned);
  } catch (...) {
    munmap(p, bytes);
    return nullptr;
  }
  CallBudget::Charge(bytes - n);
  return p;
}

bool KeptArrayFree(void* p, size_t n) noexcept {
  {
    std::lock_guard<std::mutex> hold(MappingsLock());
    if (Mappings().erase(reinterpret_cast<uintptr_t>(p)) == 0) return false;
  }
  munmap(p, MappedBytes(n));
  CallBudget::Release(MappedBytes(n) - n);
  return true;
}
#else
void* KeptArrayAllocate(size_t) { return nullptr; }
bool KeptArrayFree(void*, size_t) noexcept { return false; }
#endif

CallBudget::CallBudget(size_t limit, BudgetUse use)
    : use_(use), limit_(limit), previous_(current_budget) {
  current_budget = this;
}

bool CallBudget::ForKeptData() {
  const CallBudget* b = current_budget;
  return b && b->use_ == BudgetUse::kKept;
}

CallBudget::~CallBudget() { current_budget = previous_; }

void CallBudget::Charge(size_t n) {
  CallBudget* b = current_budget;
  if (!b) return;
  if (n > b->limit_ - b->used_) throw MemoryLimitExceeded(n);
  b->used_ += n;
  if (b->used_ > b->peak_) b->peak_ = b->used_;
}

bool CallBudget::Fits(size_t n) {
  CallBudget* b = current_budget;
  return !b || n <= b->limit_ - b->used_;
}

void CallBudget::Release(size_t n) {
  CallBudget* b = current_budget;
  if (!b) return;
  b->used_ = n < b->used_ ? b->used_ - n : 0;
}

}  // namespace halvok5
