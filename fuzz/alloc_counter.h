// SPDX-License-Identifier: MIT
// Counting the heap bytes one call allocates. Linking alloc_counter.cpp
// replaces the global operator new and delete of the program with versions
// that keep, per thread, the bytes live since the count began and their peak.
// Allocations made before the count began and freed during it are not
// subtracted, so the peak never reads low.
#ifndef HALVOK5_ALLOC_COUNTER_H_
#define HALVOK5_ALLOC_COUNTER_H_

#include <cstddef>

namespace halvok5 {
namespace fuzzcheck {

// Starts a count on this thread; any count already running is restarted.
void BeginAllocCount();

// Ends the count on this thread and returns the peak of the bytes allocated
// through operator new since BeginAllocCount and still live at that moment.
size_t EndAllocCount();

// A single allocation larger than this aborts the program at once with a
// message: a call that asks for it has already lost all bounds, and letting it
// go through could take the machine's memory. 0 (the default) means no limit.
void SetAllocAbortLimit(size_t bytes);

}  // namespace fuzzcheck
}  // namespace halvok5

#endif  // HALVOK5_ALLOC_COUNTER_H_
