#pragma once

namespace engine {

// How a looping tween starts its next loop.
enum class LoopType {
    // Each loop starts over from the start value.
    Restart,
    // Forward, then backward; each direction counts as one loop.
    Yoyo,
    // Each loop continues from where the last ended, adding (end - start) again.
    Incremental,
};

}  // namespace engine
