/*
 * Sends the scalar and array allocation operators through one counting function, which takes its
 * memory from malloc or aligned_alloc. The nothrow operators reach the same function through an
 * overload that turns its exception into null. Releases are not counted, so the counter tells how
 * many allocations were asked for, not how many blocks are still live.
 */
#pragma once

// Replaces the program's global operator new and delete, every form of them
// (plain, sized, aligned and nothrow), with ones that count every allocation,
// so a benchmark can report allocations per step. Leaving a form out would
// pair the library's allocation with this file's release (or the other way
// round). Include it in exactly one file of a benchmark program.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace dantrel::bench {

// Nothing here resets the count, and allocations made before main are in it too, so a figure per
// step needs a reading on both sides of the steps.
inline std::atomic<std::int64_t> allocationCount{0};

inline void* countedAllocation(std::size_t size, std::size_t alignment) {
    // Counted before the outcome is known, so a failed request counts as well. Relaxed order is
    // enough: the add itself loses no thread's increment, and no other data is published through
    // the counter.
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    // A size of zero becomes one, since malloc(0) may return null and would look like a failure.
    // Rounding up to a multiple of the alignment suits aligned_alloc: 100 bytes at alignment 64
    // give 163 / 64 * 64 = 128.
    const std::size_t rounded =
        (std::max<std::size_t>(size, 1) + alignment - 1) / alignment * alignment;
    if (void* memory = alignment <= alignof(std::max_align_t)
                           ? std::malloc(rounded)
                           : std::aligned_alloc(alignment, rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

inline void* countedAllocation(std::size_t size, std::size_t alignment,
                               const std::nothrow_t&) noexcept {
    // The exception must be caught here, as one leaving a noexcept function would end the program.
    try {
        return countedAllocation(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace dantrel::bench

void* operator new(std::size_t size) {
    return dantrel::bench::countedAllocation(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
    return dantrel::bench::countedAllocation(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return dantrel::bench::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return dantrel::bench::countedAllocation(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    return dantrel::bench::countedAllocation(size, alignof(std::max_align_t), tag);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return dantrel::bench::countedAllocation(size, alignof(std::max_align_t), tag);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& tag) noexcept {
    return dantrel::bench::countedAllocation(size, static_cast<std::size_t>(alignment), tag);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
    return dantrel::bench::countedAllocation(size, static_cast<std::size_t>(alignment), tag);
}
// Memory from malloc and from aligned_alloc is released by the same free, which also accepts null,
// so every delete form can ignore the size, alignment or tag it receives.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
