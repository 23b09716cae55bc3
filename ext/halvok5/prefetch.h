// SPDX-License-Identifier: MIT
// Bringing in a memory line that a read will want a little later, so that
// the misses of many lookups overlap; and where a function's code goes: out
// of the hot path, or into it.
#ifndef HALVOK5_PREFETCH_H_
#define HALVOK5_PREFETCH_H_

// Keeps a function out of its callers: for a path taken rarely; and puts a
// small step into its caller's loop where the compiler would call it.
#if defined(__GNUC__) || defined(__clang__)
#define HALVOK5_NOINLINE __attribute__((noinline))
#define HALVOK5_ALWAYS_INLINE __attribute__((always_inline))
#else
#define HALVOK5_NOINLINE
#define HALVOK5_ALWAYS_INLINE
#endif

namespace halvok5 {

// Starts loading the memory line of p (nothing where the compiler has no
// such hint). Never faults, whatever p is.
inline void PrefetchLine(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

}  // namespace halvok5

#endif  // HALVOK5_PREFETCH_H_
