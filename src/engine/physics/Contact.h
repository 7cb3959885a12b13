#pragma once

#include <vector>

#include "engine/Vec3.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

// One point where two colliders touch.
struct ContactPoint {
    Vec3 point;
    // Points from the other collider toward this one.
    Vec3 normal;
    float separation = 0;
};

// A contact as the receiving object sees it: who the other one is, where they touch and how
// fast they move against each other. Pointers are valid for the duration of the hook only.
struct Contact {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other body, if any
    SceneObject* other = nullptr;    // the other collider's object
    Collider* thisCollider = nullptr;
    std::vector<ContactPoint> contacts;  // at least one on enter and stay; may be empty on exit
    // Velocity of the other body relative to this one.
    Vec3 relativeVelocity;
};

}  // namespace engine
