#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>

#include "engine/RoutineFramePool.h"

namespace engine {

namespace {

// Bullet frees without a size: each block starts with its own, padded to keep the rest aligned
// as the pool aligns its blocks.
constexpr std::size_t Header = alignof(std::max_align_t);

constinit thread_local std::size_t g_heapAllocations;

void* Allocate(std::size_t size) {
    const std::size_t total = size + Header;
    const std::size_t reserved = RoutineFramePool::ReservedBytes();
    auto* block = static_cast<unsigned char*>(RoutineFramePool::Allocate(total));
    if (total > RoutineFramePool::MaxPooledSize || RoutineFramePool::ReservedBytes() != reserved) {
        ++g_heapAllocations;
    }
    *reinterpret_cast<std::size_t*>(block) = total;
    return block + Header;
}

void Free(void* p) {
    if (!p) {
        return;
    }
    unsigned char* block = static_cast<unsigned char*>(p) - Header;
    RoutineFramePool::Release(block, *reinterpret_cast<std::size_t*>(block));
}

}  // namespace

void BulletMemory::Install() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(Allocate, Free);
        return true;
    }();
    (void)installed;
}

std::size_t BulletMemory::HeapAllocations() {
    return g_heapAllocations;
}

}  // namespace engine
