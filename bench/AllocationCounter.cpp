/*
 * Replaces the global operator new and delete with versions over malloc and free that keep two
 * relaxed atomic tallies, read through the bench functions.
 */
#include "AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> Allocations{0};
std::atomic<int64_t> LiveBytes{0};

void Release(void* P) noexcept {
    if (!P) return;
    // The size must be read before the free, and by the same measure operator new added, so each
    // block cancels out exactly.
    LiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(P)), std::memory_order_relaxed);
    std::free(P);
}
} // namespace

uint64_t bench::AllocationCount() { return Allocations.load(std::memory_order_relaxed); }
int64_t bench::LiveHeapBytes() { return LiveBytes.load(std::memory_order_relaxed); }

void* operator new(std::size_t Size) {
    Allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would throw here; a zero-size request therefore asks for 1
    // byte.
    if (void* P = std::malloc(Size ? Size : 1)) {
        LiveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(P)), std::memory_order_relaxed);
        return P;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* P) noexcept { Release(P); }
void operator delete[](void* P) noexcept { Release(P); }
void operator delete(void* P, std::size_t) noexcept { Release(P); }
void operator delete[](void* P, std::size_t) noexcept { Release(P); }
