// SPDX-License-Identifier: MIT
#include "alloc_counter.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace halvok5 {
namespace fuzzcheck {
namespace {

// Every block carries this header in front of the caller's bytes. Its size
// keeps the caller's bytes aligned as malloc's own are.
struct alignas(alignof(std::max_align_t)) Header {
  // Kept so that Release knows how many bytes to take off the live count.
  size_t size;
  uint64_t generation;  // the count the block was allocated in; 0: none
};

// 0 means no count is running on this thread, and blocks are then stamped 0 as well.
thread_local uint64_t current_generation = 0;
thread_local size_t live_bytes = 0;
thread_local size_t peak_bytes = 0;
// Shared by all threads, so two counts never get the same number and a block from another thread's
// count does not match this one's.
std::atomic<uint64_t> generations_started{0};
size_t abort_limit = 0;

void* Allocate(size_t size) {
  if (abort_limit != 0 && size > abort_limit) {
    std::fprintf(stderr, "alloc_counter: one allocation of %zu bytes (limit %zu)\n", size,
                 abort_limit);
    std::abort();
  }
  void* raw = std::malloc(sizeof(Header) + size);
  if (raw == nullptr) throw std::bad_alloc();
  Header* h = static_cast<Header*>(raw);
  h->size = size;
  h->generation = current_generation;
  // The peak only rises: allocating 100 bytes, freeing them and allocating 60 leaves 60 live and a
  // peak of 100. The header's own bytes are not counted.
  if (current_generation != 0) {
    live_bytes += size;
    if (live_bytes > peak_bytes) peak_bytes = live_bytes;
  }
  return h + 1;
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  Header* h = static_cast<Header*>(p) - 1;
  // Only blocks stamped by the count now running are subtracted. A block from before it, or from
  // an earlier count, leaves live_bytes alone, and the last test keeps the unsigned value from
  // wrapping below zero.
  if (h->generation != 0 && h->generation == current_generation && live_bytes >= h->size)
    live_bytes -= h->size;
  std::free(h);
}

}  // namespace

void BeginAllocCount() {
  // Incrementing first makes the earliest generation 1, which leaves 0 free to mean none.
  current_generation = ++generations_started;
  live_bytes = 0;
  peak_bytes = 0;
}

size_t EndAllocCount() {
  current_generation = 0;
  return peak_bytes;
}

void SetAllocAbortLimit(size_t bytes) { abort_limit = bytes; }

}  // namespace fuzzcheck
}  // namespace halvok5

using halvok5::fuzzcheck::Allocate;
using halvok5::fuzzcheck::Release;

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
// The nothrow forms turn bad_alloc into a null return. A request over the abort limit still ends
// the program, since abort is not an exception.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The size passed in is ignored because the header already holds it.
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
