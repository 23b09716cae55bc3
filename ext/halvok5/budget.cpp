// SPDX-License-Identifier: MIT
#include "budget.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define HALVOK5_HAVE_VALGRIND_H 1
#endif
#endif

// Sanitizers and valgrind watch what malloc gives out: the scratch blocks
// are left to malloc where one of them runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALVOK5_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define HALVOK5_SANITIZED 1
#endif
#endif

namespace halvok5 {
namespace {
thread_local CallBudget* current_budget = nullptr;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr size_t kHugePage = size_t{2} << 20;

// The mappings HugeArrayAllocate made, so that a free knows its own.
std::mutex& MappingsLock() {
  static std::mutex m;
  return m;
}
std::set<uintptr_t>& Mappings() {
  static std::set<uintptr_t> s;
  return s;
}

size_t MappedBytes(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

// A mapping of bytes (a multiple of kHugePage) that starts on a huge page's
// boundary and that the system is asked to back with huge pages, or nullptr.
void* MapHugePages(size_t bytes) {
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
  return p;
}
#endif
}  // namespace

#if defined(__linux__) && !defined(HALVOK5_SANITIZED)
namespace {

constexpr int kScratchClasses = 8;  // kScratchMinBytes << 0 .. 7 == kScratchMaxBytes
constexpr int kScratchPerClass = 8;
static_assert((kScratchMinBytes << (kScratchClasses - 1)) == kScratchMaxBytes, "classes");

// Picks the smallest class that holds n: 65536 gives 0, 65537 gives 1 (131072 bytes). n must not
// pass kScratchMaxBytes, or the result would index past the pool's arrays.
int ScratchClass(size_t n) {
  int c = 0;
  while ((kScratchMinBytes << c) < n) ++c;
  return c;
}

}  // namespace

bool ScratchBlocksKept() {
#if defined(HALVOK5_HAVE_VALGRIND_H)
  // Asked once and then fixed, because a block must be freed the same way it was allocated: munmap
  // for a mapping, operator delete otherwise.
  static const bool pooled = !RUNNING_ON_VALGRIND;
  return pooled;
#else
  return true;
#endif
}

namespace {

// The blocks freed on this thread and kept for its next calls. When a block
// freed does not fit, the blocks freed longest ago make room for it, so that
// the pool comes to hold what the thread's latest calls use: a thread that
// served short texts, then serves long ones, would otherwise keep the short
// texts' blocks and fault in fresh pages for every long text.
class ScratchPool {
 public:
  enum State : uint8_t { kNotYet, kAlive, kGone };

  ScratchPool() { state_ = kAlive; }
  ~ScratchPool() {
    state_ = kGone;
    for (int c = 0; c < kScratchClasses; ++c)
      for (int k = 0; k < count_[c]; ++k) munmap(blocks_[c][k].block, kScratchMinBytes << c);
  }
  static State state() { return state_; }
  size_t kept() const { return kept_; }

  // The kept block of class c freed last, or nullptr.
  void* Take(int c) {
    if (count_[c] == 0) return nullptr;
    kept_ -= kScratchMinBytes << c;
    return blocks_[c][--count_[c]].block;
  }
  // Keeps p, a block of class c, giving back to the system the blocks freed
  // longest ago that it needs the room of. Each class's blocks are kept in
  // the order they were freed, so the oldest of all is the oldest of some
  // class: at most kScratchClasses looks per block given back.
  void Keep(int c, void* p) {
    const size_t bytes = kScratchMinBytes << c;
    if (count_[c] == kScratchPerClass) DropOldest(c);
    while (kept_ + bytes > kScratchKeptBytes) {
      int oldest = -1;
      for (int d = 0; d < kScratchClasses; ++d)
        if (count_[d] > 0 && (oldest < 0 || blocks_[d][0].freed < blocks_[oldest][0].freed))
          oldest = d;
      DropOldest(oldest);
    }
    blocks_[c][count_[c]++] = Kept{p, ++clock_};
    kept_ += bytes;
  }

 private:
  struct Kept {
    void* block;
    uint64_t freed;  // when, on the pool's clock
  };

  // Gives back the block of class c freed longest ago. REQUIRES: count_[c] > 0.
  void DropOldest(int c) {
    munmap(blocks_[c][0].block, kScratchMinBytes << c);
    std::memmove(&blocks_[c][0], &blocks_[c][1], sizeof(Kept) * --count_[c]);
    kept_ -= kScratchMinBytes << c;
  }

  static thread_local State state_;
  Kept blocks_[kScratchClasses][kScratchPerClass];
  int count_[kScratchClasses] = {};
  size_t kept_ = 0;
  uint64_t clock_ = 0;
};

thread_local ScratchPool::State ScratchPool::state_ = ScratchPool::kNotYet;
thread_local ScratchPool scratch_pool;

}  // namespace

size_t ScratchBytesKept() {
  return ScratchPool::state() == ScratchPool::kAlive ? scratch_pool.kept() : 0;
}

namespace {

// The bytes of a block of class c that an array of n bytes in it may make
// resident beyond its own: its last huge page's rest, where the class's
// blocks are backed by huge pages.
size_t HugeRest(int c, size_t n) {
#if defined(MADV_HUGEPAGE)
  if ((kScratchMinBytes << c) >= kHugePage) return MappedBytes(n) - n;
#else
  (void)c;
  (void)n;
#endif
  return 0;
}

// A block of class c: a kept one, or a new mapping (on huge pages for filled
// arrays, where the class's blocks are whole huge pages).
void* TakeBlock(int c, bool filled) {
  if (ScratchPool::state() != ScratchPool::kGone) {
    if (void* p = scratch_pool.Take(c)) return p;
  }
  const size_t bytes = kScratchMinBytes << c;
#if defined(MADV_HUGEPAGE)
  // Blocks of whole huge pages fault in a huge page at a time: about 25 us
  // for 2 MB on a virtual machine here, where its 512 small pages took 600.
  if (filled && bytes >= kHugePage) {
    if (void* p = MapHugePages(bytes)) return p;
    throw std::bad_alloc();
  }
#endif
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

// Keeps block p of class c, or gives it back to the system where this
// thread's pool is gone (at its end, or the process's).
void GiveBlock(int c, void* p) noexcept {
  if (ScratchPool::state() != ScratchPool::kGone) {
    scratch_pool.Keep(c, p);
    return;
  }
  munmap(p, kScratchMinBytes << c);
}

}  // namespace

void* ScratchAllocate(size_t n, bool filled) {
  if (!ScratchBlocksKept()) return ::operator new(n);
  const int c = ScratchClass(n);
  void* p = TakeBlock(c, filled);
  // A huge page is resident whole once touched: its rest is counted too.
  try {
    if (filled) CallBudget::Charge(HugeRest(c, n));
  } catch (...) {
    GiveBlock(c, p);
    throw;
  }
  return p;
}

void ScratchFree(void* p, size_t n, bool filled) noexcept {
  if (!ScratchBlocksKept()) {
    ::operator delete(p);
    return;
  }
  const int c = ScratchClass(n);
  if (filled) CallBudget::Release(HugeRest(c, n));
  GiveBlock(c, p);
}
#else
bool ScratchBlocksKept() { return false; }
size_t ScratchBytesKept() { return 0; }
void* ScratchAllocate(size_t n, bool) { return ::operator new(n); }
void ScratchFree(void* p, size_t, bool) noexcept { ::operator delete(p); }
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)
void* HugeArrayAllocate(size_t n) {
  if (n > static_cast<size_t>(-1) - 2 * kHugePage) return nullptr;
  const size_t bytes = MappedBytes(n);
  if (!CallBudget::Fits(bytes - n)) return nullptr;
  void* p = MapHugePages(bytes);
  if (!p) return nullptr;
  try {
    std::lock_guard<std::mutex> hold(MappingsLock());
    Mappings().insert(reinterpret_cast<uintptr_t>(p));
  } catch (...) {
    munmap(p, bytes);
    return nullptr;
  }
  CallBudget::Charge(bytes - n);
  return p;
}

bool HugeArrayFree(void* p, size_t n) noexcept {
  {
    std::lock_guard<std::mutex> hold(MappingsLock());
    if (Mappings().erase(reinterpret_cast<uintptr_t>(p)) == 0) return false;
  }
  munmap(p, MappedBytes(n));
  CallBudget::Release(MappedBytes(n) - n);
  return true;
}
#else
void* HugeArrayAllocate(size_t) { return nullptr; }
bool HugeArrayFree(void*, size_t) noexcept { return false; }
#endif

CallBudget::CallBudget(size_t limit, BudgetUse use)
    : use_(use), limit_(limit), previous_(current_budget) {
  current_budget = this;
}

bool CallBudget::ForKeptData() {
  const CallBudget* b = current_budget;
  return b && b->use_ == BudgetUse::kKept;
}

// Restoring the saved pointer is right only if budgets end in the reverse order of their creation,
// as scoped objects do.
CallBudget::~CallBudget() { current_budget = previous_; }

namespace {

thread_local CallArena* current_arena = nullptr;

// Allocations in an arena keep the alignment operator new gives.
constexpr size_t kArenaAlign = alignof(std::max_align_t);

// With an alignment of 16, 40 becomes 48. An n near the top of size_t wraps to a small value,
// which Take detects as rounded < n.
size_t ArenaRounded(size_t n) { return (n + kArenaAlign - 1) & ~(kArenaAlign - 1); }

}  // namespace

CallArena::CallArena(size_t bytes) : previous_(current_arena) {
  // Done before a block is sought, so an arena without one still hides the outer arena from Take.
  current_arena = this;
  if (!ScratchBlocksKept()) return;
  // Doubles up to a scratch class size: 100000 gives 131072, and anything above kScratchMaxBytes
  // stays at that size.
  bytes_ = kScratchMinBytes;
  while (bytes_ < bytes && bytes_ < kScratchMaxBytes) bytes_ *= 2;
  try {
    begin_ = static_cast<char*>(ScratchAllocate(bytes_));
  } catch (const std::bad_alloc&) {
    // The arena carries on empty, with begin_ null, so Take gives nullptr and the destructor frees
    // nothing.
    bytes_ = 0;
    return;
  }
  top_ = begin_;
  end_ = begin_ + bytes_;
}

CallArena::~CallArena() {
  current_arena = previous_;
  if (begin_) ScratchFree(begin_, bytes_);
}

void* CallArena::Take(size_t n) {
  CallArena* a = current_arena;
  if (!a || !a->begin_ || CallBudget::ForKeptData()) return nullptr;
  const size_t rounded = ArenaRounded(n);
  if (rounded < n || rounded > static_cast<size_t>(a->end_ - a->top_)) return nullptr;
  void* p = a->top_;
  a->top_ += rounded;
  return p;
}

bool CallArena::Give(void* p, size_t n) {
  char* c = static_cast<char*>(p);
  // Searches outward, as an outer arena's memory may be freed while an inner one is current.
  for (CallArena* a = current_arena; a; a = a->previous_) {
    if (!a->begin_ || c < a->begin_ || c >= a->end_) continue;
    // With two 48-byte pieces, freeing the second moves top_ from 96 to 48. Freeing the first one
    // first leaves top_ at 96, and its space is not cut again even once the second is freed.
    if (c + ArenaRounded(n) == a->top_) a->top_ = c;
    return true;
  }
  return false;
}

void CallBudget::Charge(size_t n) {
  CallBudget* b = current_budget;
  if (!b) return;
  // used_ never exceeds limit_, so the subtraction cannot wrap as used_ + n could. With a limit of
  // 100 and 60 used, 40 passes and 41 throws.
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
  // Stops at zero, because memory charged to one budget may be freed under another: releasing 30
  // with 10 used leaves 0, not a huge wrapped count.
  b->used_ = n < b->used_ ? b->used_ - n : 0;
}

}  // namespace halvok5
