#pragma once

#include "engine/Vec2.h"

namespace engine {

// The pointer (mouse or one finger) as game code polls it each frame. It reads the state the
// current world's UiInput applied at this frame's input step; with no world or no UiInput the
// pointer is up, at the origin, and still.
class Input {
public:
    // Pressed during this frame's input step (true even if also released in it).
    static bool GetPointerDown();
    // Held down after this frame's input step.
    static bool GetPointer();
    // Released during this frame's input step (true even if also pressed in it).
    static bool GetPointerUp();
    // Screen pixels, y up from the bottom-left.
    static Vec2 PointerPosition();
    // Movement over this frame's input step; a press counts from where it landed.
    static Vec2 PointerDelta();
};

}  // namespace engine
