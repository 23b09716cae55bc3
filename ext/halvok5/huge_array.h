// SPDX-License-Identifier: MIT
// A fixed-size array for the large tables a cache entry keeps and every call
// reads at scattered places. From 2 MB on it is aligned to 2 MB and, where the
// system allows (Linux's madvise), backed by huge pages before it is first
// touched: a call that finds the caches cold then pays a cache miss per read,
// not also a page walk, and its misses overlap instead of queueing for the
// few page walkers. Counted against the thread's budget as Vec is (budget.h),
// the last huge page in full.
#ifndef HALVOK5_HUGE_ARRAY_H_
#define HALVOK5_HUGE_ARRAY_H_

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "budget.h"

namespace halvok5 {

template <typename T>
class HugeArray {
  static_assert(std::is_trivially_copyable<T>::value, "elements are copied as bytes");

 public:
  static constexpr size_t kHugePage = size_t{2} << 20;

  HugeArray() = default;
  ~HugeArray() { Free(); }
  HugeArray(const HugeArray&) = delete;
  HugeArray& operator=(const HugeArray&) = delete;

  // Replaces the contents with n copies of fill. Throws MemoryLimitExceeded
  // (or std::bad_alloc), leaving the array empty, when they do not fit.
  void Assign(size_t n, const T& fill) {
    Allocate(n);
    for (size_t i = 0; i < n; ++i) data_[i] = fill;
  }
  // Replaces the contents with p[0..n); as Assign(n, fill) otherwise.
  void Assign(const T* p, size_t n) {
    Allocate(n);
    if (n > 0) std::memcpy(static_cast<void*>(data_), p, n * sizeof(T));
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  bool huge() const { return size_ * sizeof(T) >= kHugePage; }
  size_t charged() const {
    size_t bytes = size_ * sizeof(T);
    return huge() ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
  }

  void Allocate(size_t n) {
    Free();
    if (n == 0) return;
    if (n > static_cast<size_t>(-1) / sizeof(T) - kHugePage) throw std::bad_alloc();
    size_ = n;
    size_t bytes = n * sizeof(T);
    try {
      CallBudget::Charge(charged());
    } catch (...) {
      size_ = 0;
      throw;
    }
    try {
      // A huge array owns its last huge page whole, so that the advice
      // covers none of its neighbours' memory.
      data_ = static_cast<T*>(huge() ? ::operator new (charged(), std::align_val_t{kHugePage})
                                     : ::operator new(bytes));
    } catch (...) {
      CallBudget::Release(charged());
      size_ = 0;
      throw;
    }
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (huge()) madvise(data_, charged(), MADV_HUGEPAGE);
#endif
  }

  void Free() {
    if (!data_) return;
    if (huge())
      ::operator delete (data_, std::align_val_t{kHugePage});
    else
      ::operator delete(data_);
    CallBudget::Release(charged());
    data_ = nullptr;
    size_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace halvok5

#endif  // HALVOK5_HUGE_ARRAY_H_
