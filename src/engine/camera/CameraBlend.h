#pragma once

#include "engine/tween/Ease.h"

namespace engine {

// How the camera brain moves from one virtual camera to the next: seconds (0 cuts) and ease.
struct CameraBlend {
    float time = 1.0f;
    Ease ease = Ease::InOutCubic;
    // Turns by heading and pitch with the horizon kept level, instead of along the shortest
    // arc: a half turn round then never rolls the view over (and up into the sky).
    bool levelHorizon = false;
};

}  // namespace engine
