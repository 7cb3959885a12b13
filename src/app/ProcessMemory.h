#pragma once

#include <cstdint>

namespace app {

// The process's memory as the system and the allocator see it, for the overlay and --stats.
// Zero where the system does not say.
struct ProcessMemory {
    uint64_t residentBytes = 0;      // in physical memory now
    uint64_t peakResidentBytes = 0;  // the most resident since start
    uint64_t heapBytes = 0;          // allocated through malloc and not freed

    static ProcessMemory Now();
};

}  // namespace app
