#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

// A perspective camera that renders the scene from its object's transform.
class Camera : public Cloneable<Camera> {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.55f, 0.75f, 0.95f, 1.0f};
};

}  // namespace engine
