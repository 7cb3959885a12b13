#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A sphere collider; with a non-uniform scale the largest axis scales the radius.
class SphereCollider : public Cloneable<SphereCollider, Collider> {
public:
    float radius = 0.5f;

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Sphere;
        s.radius = radius;
        return s;
    }
};

}  // namespace engine
