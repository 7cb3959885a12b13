#pragma once

namespace engine {

// How Rigidbody::AddForce reads its vector.
enum class ForceMode {
    Force,           // newtons, spread over the next physics step
    Impulse,         // newton-seconds, applied at once (velocity change × mass)
    VelocityChange,  // metres per second, applied at once, mass ignored
    Acceleration,    // metres per second squared over the next physics step, mass ignored
};

}  // namespace engine
