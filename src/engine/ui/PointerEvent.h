#pragma once

#include "engine/Vec2.h"

namespace engine {

// One pointer event as a handler sees it; positions in screen pixels, y up from bottom-left.
struct PointerEvent {
    Vec2 position;
    // Movement since the previous event of the same press (zero for the press itself).
    Vec2 delta;
    // Where the current press began.
    Vec2 pressPosition;
};

}  // namespace engine
