#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule collider: height is end to end (at least two radii) along the direction axis.
class CapsuleCollider : public Cloneable<CapsuleCollider, Collider> {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 x, 1 y, 2 z

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Capsule;
        s.radius = radius;
        s.height = height;
        s.direction = direction;
        return s;
    }
};

}  // namespace engine
