#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>

#include "engine/Handle.h"
#include "engine/Quat.h"
#include "engine/Vec3.h"
#include "engine/physics/Collider.h"

namespace engine {

struct BodyEntry;

// The Bullet side of one collider: its shape, and its own collision object when it is static
// or a trigger (solid colliders of a body are parts of the body's shape instead).
struct ColliderEntry {
    Collider* collider = nullptr;
    Handle handle;
    uint64_t serial = 0;

    BodyEntry* body = nullptr;  // the body it belongs to; null when static
    bool trigger = false;       // as last bound
    int layer = 0;

    std::unique_ptr<btCollisionShape> shape;
    ColliderShape builtShape;
    Vec3 builtScale;
    Vec3 builtCenter;

    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    bool objectDirty = true;
    // Pose of the shape relative to the body's object (attached) or to its own object (static).
    btTransform local = btTransform::getIdentity();
    // Static: the transform as last synced, to notice moves.
    bool synced = false;
    Vec3 syncedPosition;
    Quat syncedRotation;

    // As new, for another collider to use.
    void Reset() { *this = ColliderEntry{}; }
};

}  // namespace engine
