#pragma once

// Counts every heap allocation made through operator new, and the bytes they hold until they
// are freed, so that a benchmark can report its allocations per frame and whether its memory
// grows. Include it in one source file of a benchmark program.

#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
std::size_t g_allocations = 0;
// Bytes held by blocks from operator new that are not yet freed (as the allocator sized them).
std::size_t g_liveBytes = 0;

void* Counted(void* p) {
    if (!p) {
        throw std::bad_alloc();
    }
    ++g_allocations;
    g_liveBytes += malloc_usable_size(p);
    return p;
}

void* CountedAlloc(std::size_t size) {
    return Counted(std::malloc(size == 0 ? 1 : size));
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    const auto a = static_cast<std::size_t>(align);
    return Counted(std::aligned_alloc(a, (size + a - 1) / a * a));
}

void CountedFree(void* p) {
    if (p) {
        g_liveBytes -= malloc_usable_size(p);
    }
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return CountedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return CountedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    CountedFree(p);
}
