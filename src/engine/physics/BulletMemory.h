#pragma once

#include <cstddef>

namespace engine {

// Bullet's memory comes from the thread's block pool (RoutineFramePool): a warm battle makes
// and drops collision algorithms, pair caches, broadphase proxies and tree nodes all the time,
// and these reuse freed blocks instead of going to the heap. The hook is installed before
// main, ahead of any Bullet object, so every block Bullet frees came from it.
class BulletMemory {
public:
    // Installs the hook (once; later calls do nothing).
    static void Install();
    // Allocations of Bullet on this thread that the pool could not serve from blocks it
    // already had: a larger block, or a fresh chunk from the heap.
    static std::size_t HeapAllocations();
};

}  // namespace engine
