#pragma once

#include <cstddef>

#include "engine/RoutineFramePool.h"

namespace engine {

// A standard allocator over the thread's block pool: for the small lists that every instantiated
// object carries, so a warm game that makes and drops objects leaves the heap alone.
template <class T>
class PoolAllocator {
public:
    using value_type = T;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(RoutineFramePool::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { RoutineFramePool::Release(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine
