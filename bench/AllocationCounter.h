#pragma once
// Counts heap allocations made by the benchmark binary, so a benchmark can
// report how many happen per step.

#include <cstddef>
#include <cstdint>

namespace bench {
uint64_t AllocationCount();
} // namespace bench
