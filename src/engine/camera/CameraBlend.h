#pragma once

#include "engine/tween/Ease.h"

namespace engine {

// How the camera brain moves from one virtual camera to the next: seconds (0 cuts) and ease.
struct CameraBlend {
    float time = 1.0f;
    Ease ease = Ease::InOutCubic;
};

}  // namespace engine
