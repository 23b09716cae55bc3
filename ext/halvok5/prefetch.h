// SPDX-License-Identifier: MIT
// A hint to start loading a memory line that a read will want a little
// later, so that the misses of many lookups overlap.
#ifndef HALVOK5_PREFETCH_H_
#define HALVOK5_PREFETCH_H_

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
