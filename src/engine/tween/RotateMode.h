#pragma once

namespace engine {

// How a rotation tween gets from its start to its end rotation.
enum class RotateMode {
    // The shortest way between the two orientations.
    Fast,
    // Interpolates the Euler angle numbers themselves: 0 to 720 turns twice.
    FastBeyond360,
    // Adds the Euler rotation about the world axes to the start rotation.
    WorldAxisAdd,
    // Adds the Euler rotation about the object's own axes to the start rotation.
    LocalAxisAdd,
};

}  // namespace engine
