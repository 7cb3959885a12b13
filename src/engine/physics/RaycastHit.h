#pragma once

#include "engine/Vec3.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// What a ray cast met first.
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;  // the collider's object's transform
};

// A half-line: origin and unit direction.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
