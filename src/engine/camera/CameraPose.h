#pragma once

#include "engine/Quat.h"
#include "engine/Vec3.h"

namespace engine {

// Where a camera stands and how it is turned, in world space.
struct CameraPose {
    Vec3 position;
    Quat rotation;
};

}  // namespace engine
