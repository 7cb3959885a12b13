#pragma once

#include <cstdint>

namespace engine {

// Identifies a started routine, for stopping it; 0 is no routine.
struct RoutineHandle {
    uint64_t id = 0;
    constexpr bool IsNull() const { return id == 0; }
    constexpr bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
