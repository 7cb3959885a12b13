#pragma once

namespace engine {

// Which part of a transform a punch or shake moves (all in local space).
enum class TransformChannel {
    Position,
    Scale,
    Rotation,
};

}  // namespace engine
