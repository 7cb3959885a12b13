#include "engine/RoutineFramePool.h"

#include <algorithm>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TOYFRONT_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOYFRONT_POOL_POISON 1
#endif
#endif

#ifdef TOYFRONT_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace engine {

namespace {

constexpr std::size_t Granule = 32;
constexpr std::size_t ClassCount = RoutineFramePool::MaxPooledSize / Granule;
constexpr std::size_t ChunkBytes = 32 * 1024;
// Each chunk of a size class is twice the last, up to this: a class that keeps reaching new
// peaks (a battle of a thousand units does for a minute) takes fewer and fewer chunks, while
// a quiet class never holds more than one small chunk.
constexpr std::size_t MaxChunkBytes = 1024 * 1024;
// Keeps the blocks after a chunk's header aligned for any frame.
constexpr std::size_t ChunkHeader = alignof(std::max_align_t);

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    Chunk* next;
};
static_assert(sizeof(Chunk) <= ChunkHeader && Granule % alignof(std::max_align_t) == 0);

// One pool per thread, as plain zero-initialised thread-locals: reading them is a load from
// thread-local storage, usable before and after any constructor runs.
constinit thread_local FreeBlock* g_free[ClassCount];
// Every chunk stays linked from here, so leak checkers see the pool as reachable.
constinit thread_local Chunk* g_chunks;
constinit thread_local std::size_t g_inUse;
constinit thread_local std::size_t g_reserved;
// The size of each class's next chunk; 0 before its first.
constinit thread_local std::size_t g_nextChunk[ClassCount];

// Gives the thread's chunks back when the thread ends, if no block is still out (a frame that
// outlives its thread keeps the pool alive, as the process-wide pool always stayed).
struct ChunkReaper {
    ~ChunkReaper() {
        if (g_inUse != 0) {
            return;
        }
        while (Chunk* c = g_chunks) {
            g_chunks = c->next;
            ::operator delete(c);
        }
        for (FreeBlock*& list : g_free) {
            list = nullptr;
        }
        for (std::size_t& next : g_nextChunk) {
            next = 0;
        }
        g_reserved = 0;
    }
};

void Poison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef TOYFRONT_POOL_POISON
    // The free-list link stays readable; the rest of a free block is off limits.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock),
                              size - sizeof(FreeBlock));
#endif
}

void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] std::size_t size) {
#ifdef TOYFRONT_POOL_POISON
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

std::size_t ClassOf(std::size_t size) {
    return size == 0 ? 0 : (size - 1) / Granule;
}

void Refill(std::size_t sizeClass) {
    const std::size_t blockSize = (sizeClass + 1) * Granule;
    std::size_t& next = g_nextChunk[sizeClass];
    const std::size_t chunkBytes = next == 0 ? ChunkBytes : next;
    next = std::min(2 * chunkBytes, MaxChunkBytes);
    const std::size_t count = (chunkBytes - ChunkHeader) / blockSize;
    const std::size_t bytes = ChunkHeader + count * blockSize;
    // Registers the thread's cleanup with its first chunk.
    thread_local ChunkReaper reaper;
    (void)reaper;
    auto* chunk = static_cast<Chunk*>(::operator new(bytes));
    chunk->next = g_chunks;
    g_chunks = chunk;
    g_reserved += bytes;
    char* first = reinterpret_cast<char*>(chunk) + ChunkHeader;
    // Pushed from the back so the list hands blocks out in address order.
    for (std::size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(first + i * blockSize);
        block->next = g_free[sizeClass];
        g_free[sizeClass] = block;
        Poison(block, blockSize);
    }
}

}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
    if (size > MaxPooledSize) {
        return ::operator new(size);
    }
    const std::size_t sizeClass = ClassOf(size);
    if (!g_free[sizeClass]) {
        Refill(sizeClass);
    }
    FreeBlock* block = g_free[sizeClass];
    g_free[sizeClass] = block->next;
    Unpoison(block, (sizeClass + 1) * Granule);
    ++g_inUse;
    return block;
}

void RoutineFramePool::Release(void* block, std::size_t size) noexcept {
    if (!block) {
        return;
    }
    if (size > MaxPooledSize) {
        ::operator delete(block, size);
        return;
    }
    const std::size_t sizeClass = ClassOf(size);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = g_free[sizeClass];
    g_free[sizeClass] = freed;
    Poison(freed, (sizeClass + 1) * Granule);
    --g_inUse;
}

std::size_t RoutineFramePool::BlocksInUse() {
    return g_inUse;
}
std::size_t RoutineFramePool::ReservedBytes() {
    return g_reserved;
}

}  // namespace engine
