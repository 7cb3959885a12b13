#pragma once

#include <cstddef>

namespace engine {

// Recycles routine coroutine frames by size class, so that starting a routine in a warm game
// does not touch the heap. One pool per thread: a routine ends on the thread of its world.
class RoutineFramePool {
public:
    // Frames up to this size are pooled; larger ones go straight to the heap.
    static constexpr std::size_t MaxPooledSize = 4096;

    static void* Allocate(std::size_t size);
    static void Release(void* block, std::size_t size) noexcept;

    // Pooled blocks this thread has handed out; a routine that is gone must have given its back.
    static std::size_t BlocksInUse();
    // Bytes this thread's pool holds from the heap (in use or free); it gives them back only
    // when the thread ends with none in use.
    static std::size_t ReservedBytes();
};

}  // namespace engine
