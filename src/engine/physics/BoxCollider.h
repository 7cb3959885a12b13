#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box collider: size is the full extent along each local axis.
class BoxCollider : public Cloneable<BoxCollider, Collider> {
public:
    Vec3 size{1, 1, 1};

    ColliderShape Shape() const override {
        ColliderShape s;
        s.kind = ColliderShape::Kind::Box;
        s.size = size;
        return s;
    }
};

}  // namespace engine
