// SPDX-License-Identifier: MIT
// The working memory of one call, counted against a limit. A CallBudget
// installed on a thread makes every allocation through BudgetAllocator (the
// core's containers: Vec, Bytes) count against it; an allocation that would
// pass the limit throws MemoryLimitExceeded instead. Without a budget on the
// thread, allocations are only made.
#ifndef HALVOK5_BUDGET_H_
#define HALVOK5_BUDGET_H_

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace halvok5 {

// Thrown when a call's working memory would pass its budget's limit.
class MemoryLimitExceeded : public std::bad_alloc {
 public:
  explicit MemoryLimitExceeded(size_t requested) : requested_(requested) {}
  const char* what() const noexcept override { return "working memory limit exceeded"; }
  // The bytes the allocation that failed asked for.
  size_t requested() const { return requested_; }

 private:
  size_t requested_;
};

// What a budget's memory is for: one call, or data kept between calls
// (the dictionary cache's entries), whose large arrays go on pages of their
// own (HugeArrayAllocate) so that later lookups in them miss the TLB less.
enum class BudgetUse { kCall, kKept };

// The budget of the calls made on this thread while it lives. Budgets nest:
// the newest one counts, and the one before is restored when it ends.
class CallBudget {
 public:
  static constexpr size_t kUnlimited = static_cast<size_t>(-1);

  explicit CallBudget(size_t limit = kUnlimited, BudgetUse use = BudgetUse::kCall);
  ~CallBudget();
  CallBudget(const CallBudget&) = delete;
  CallBudget& operator=(const CallBudget&) = delete;

  size_t limit() const { return limit_; }
  size_t used() const { return used_; }
  size_t peak() const { return peak_; }

  // Counts n bytes against this thread's budget, if any. Throws
  // MemoryLimitExceeded, counting nothing, when they do not fit.
  static void Charge(size_t n);
  // Whether n more bytes fit this thread's budget (always, without one).
  static bool Fits(size_t n);
  // Gives back n bytes counted before.
  static void Release(size_t n);
  // Whether this thread's budget is for kept data.
  static bool ForKeptData();

 private:
  BudgetUse use_;
  size_t limit_;
  size_t used_ = 0;
  size_t peak_ = 0;
  CallBudget* previous_;
};

// Arrays of kept data at least this large, and a call's arrays that
// FilledArrayAllocator makes, are mapped on their own, in whole huge pages
// the system is asked to back them with.
constexpr size_t kKeptArrayBytes = size_t{256} << 10;

// For an array of n bytes (n >= kKeptArrayBytes): its own mapping, the
// budget charged for the whole mapping beyond the n bytes the caller
// charged; nullptr (nothing charged) where that cannot be had, and the
// array is allocated as any other.
void* HugeArrayAllocate(size_t n);
// Frees p (n bytes) and returns true when HugeArrayAllocate made it; false
// otherwise, without touching it.
bool HugeArrayFree(void* p, size_t n) noexcept;

// Arrays from kScratchMinBytes to kScratchMaxBytes are blocks mapped on
// their own, a power of two bytes each, and a thread keeps up to
// kScratchKeptBytes of the blocks freed on it last for the calls it makes next:
// a call then finds most of its working memory paged in already, where the
// C library would give it back to the system at the call's end and fault
// in and zero fresh pages at the next. A 2 MB text's call frees about 6.5 MB
// of such blocks and its 3.5 MB copy of the dictionary's tables and lists:
// with 16 MB kept, in blocks of up to 8 MB, its next call faults in 42 pages
// after a 2 MB halvok_cut where it faulted 896 with 8 MB in blocks of up to
// 2 MB. 32 MB hold the blocks of two calls of about 1 MB each that take
// different sizes, as texts of one kind and another served in turn do: a
// 1 MB cut of a punctuation byte (8 MB of tokens) between cuts of 1 MB of
// prose faulted in 2,500 pages a call of its own with 16 MB, and none with
// 32 MB. Under a sanitizer or valgrind, and off Linux, they are allocated as
// any other.
constexpr size_t kScratchMinBytes = size_t{64} << 10;
constexpr size_t kScratchMaxBytes = size_t{8} << 20;
constexpr size_t kScratchKeptBytes = size_t{32} << 20;

inline bool IsScratchSize(size_t n) { return n >= kScratchMinBytes && n <= kScratchMaxBytes; }
// An array of n bytes (REQUIRES: IsScratchSize(n)), to be freed with
// ScratchFree(p, n, filled) on any thread. filled: the caller fills it whole
// as soon as it is made; a new block of 2 MB or more for it is then backed by
// huge pages, and the rest of its last huge page is counted on the thread's
// budget until the free. (An array filled in part would make whole huge pages
// resident for the bytes it touches.) Throws std::bad_alloc when it cannot be
// had, or MemoryLimitExceeded when that rest does not fit.
void* ScratchAllocate(size_t n, bool filled = false);
void ScratchFree(void* p, size_t n, bool filled = false) noexcept;
// Whether freed scratch blocks are kept for reuse in this process.
bool ScratchBlocksKept();
// The bytes of the blocks this thread keeps.
size_t ScratchBytesKept();

// One block that a thread's container allocations are cut from in order
// while the arena lives on it, still counted on the thread's budget: a call's
// many small arrays then lie together in a block the thread used last time,
// instead of in the C library's free lists, whose lines a call with cold
// caches misses one by one. Freeing gives back only the newest allocation;
// the block returns to the thread's scratch blocks when the arena ends. An
// allocation that does not fit, and every one under a budget for kept data,
// is made as without it; without kept scratch blocks (ScratchBlocksKept) it
// holds none. Arenas nest. REQUIRES: whatever took memory from an arena is
// freed before the arena ends, on the same thread (declare it first).
class CallArena {
 public:
  // A block of about bytes (clamped to the scratch sizes).
  explicit CallArena(size_t bytes);
  ~CallArena();
  CallArena(const CallArena&) = delete;
  CallArena& operator=(const CallArena&) = delete;

  // n bytes from this thread's newest arena, or nullptr when there is none,
  // it has no room, or the thread's budget is for kept data.
  static void* Take(size_t n);
  // Whether p (n bytes) came from one of this thread's arenas (then it is
  // given back to it); false otherwise, without touching it.
  static bool Give(void* p, size_t n);

 private:
  char* begin_ = nullptr;
  char* top_ = nullptr;
  char* end_ = nullptr;
  size_t bytes_ = 0;
  CallArena* previous_;
};

template <typename T>
struct BudgetAllocator {
  using value_type = T;
  BudgetAllocator() = default;
  template <typename U>
  BudgetAllocator(const BudgetAllocator<U>&) {}

  T* allocate(size_t n) { return Allocate(n, false); }
  void deallocate(T* p, size_t n) noexcept { Deallocate(p, n, false); }
  template <typename U>
  bool operator==(const BudgetAllocator<U>&) const {
    return true;
  }
  template <typename U>
  bool operator!=(const BudgetAllocator<U>&) const {
    return false;
  }

 protected:
  // n elements, counted on this thread's budget. filled: the caller fills
  // them whole as soon as they are made (FilledArrayAllocator).
  static T* Allocate(size_t n, bool filled) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = n * sizeof(T);
    CallBudget::Charge(bytes);
    if (bytes >= kKeptArrayBytes && (CallBudget::ForKeptData() ||
                                     (filled && bytes > kScratchMaxBytes && ScratchBlocksKept()))) {
      if (void* p = HugeArrayAllocate(bytes)) return static_cast<T*>(p);
    }
    if (void* p = CallArena::Take(bytes)) return static_cast<T*>(p);
    try {
      if (IsScratchSize(bytes)) return static_cast<T*>(ScratchAllocate(bytes, filled));
      return static_cast<T*>(::operator new(bytes));
    } catch (...) {
      CallBudget::Release(bytes);
      throw;
    }
  }
  // Frees p, n elements that Allocate(n, filled) made.
  static void Deallocate(T* p, size_t n, bool filled) noexcept {
    const size_t bytes = n * sizeof(T);
    CallBudget::Release(bytes);
    if (CallArena::Give(p, bytes)) return;
    if (bytes >= kKeptArrayBytes && HugeArrayFree(p, bytes)) return;
    if (IsScratchSize(bytes)) {
      ScratchFree(p, bytes, filled);
      return;
    }
    ::operator delete(p);
  }
};

template <typename T>
using Vec = std::vector<T, BudgetAllocator<T>>;
using Bytes = std::basic_string<char, std::char_traits<char>, BudgetAllocator<char>>;

// As BudgetAllocator, for an array that a call fills whole as soon as it is
// made: over kScratchMaxBytes, where scratch blocks are kept, it is mapped
// on its own in whole huge pages (HugeArrayAllocate), and a new scratch block
// of 2 MB or more for it is backed by huge pages. The C library would mostly
// give it fresh small pages at each call, each faulted in and zeroed (about
// 1.2 us a page on a virtual machine here, where a whole huge page took about
// 25 us). Not for arrays filled only in part: every huge page they touch is
// zeroed whole, and stays resident.
template <typename T>
struct FilledArrayAllocator : BudgetAllocator<T> {
  template <typename U>
  struct rebind {
    using other = FilledArrayAllocator<U>;
  };
  FilledArrayAllocator() = default;
  template <typename U>
  FilledArrayAllocator(const FilledArrayAllocator<U>&) {}
  T* allocate(size_t n) { return BudgetAllocator<T>::Allocate(n, true); }
  void deallocate(T* p, size_t n) noexcept { BudgetAllocator<T>::Deallocate(p, n, true); }
};

template <typename T>
using FilledVec = std::vector<T, FilledArrayAllocator<T>>;

}  // namespace halvok5

#endif  // HALVOK5_BUDGET_H_
