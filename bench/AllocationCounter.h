#pragma once
// Counts heap allocations made by the benchmark binary, so a benchmark can
// report how many happen per step, and the bytes the heap holds for the
// program (as the allocator rounds them), so a benchmark can report what an
// object costs with everything it allocates.

#include <cstddef>
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
// Bytes of every block handed out by operator new and not yet given back,
// each as large as the allocator made it.
int64_t LiveHeapBytes();
} // namespace bench
