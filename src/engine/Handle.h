#pragma once

#include <cstdint>

namespace engine {

// Generational identity of a scene object or component: index into the handle table plus
// the generation the slot had when it was handed out. Index 0 is the null handle.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;

    constexpr bool IsNull() const { return index == 0; }
    constexpr bool operator==(const Handle&) const = default;
};

}  // namespace engine
