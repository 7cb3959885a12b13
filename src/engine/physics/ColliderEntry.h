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
class SceneObject;

// The Bullet side of one collider: its shape, and its own collision object when it is static
// or a trigger (solid colliders of a body are parts of the body's shape instead).
struct alignas(64) ColliderEntry {
    // What every step reads of each collider (the sync's passes, the pair filter, the
    // contacts) first and together, in one cache line; what only a rebuild reads after.
    Collider* collider = nullptr;
    BodyEntry* body = nullptr;  // the body it belongs to; null when static
    std::unique_ptr<btCollisionObject> object;
    uint64_t serial = 0;
    Handle handle;
    int layer = 0;
    bool trigger = false;  // as last bound
    bool inWorld = false;
    bool objectDirty = true;
    bool rebindQueued = false;  // its body is looked up again before the next step
    // Static: whether its pose has been synced; the transform's change count when its pose
    // (synced) and its scale (scaleRead) were last read: while it stands, neither is read again.
    bool synced = false;
    bool scaleRead = false;
    uint32_t syncedChanges = 0;
    uint32_t scaleChanges = 0;

    std::unique_ptr<btCollisionShape> shape;
    const SceneObject* parent = nullptr;  // its object's parent when last bound
    // Its touching pairs: the last of them and the stamp of the step that listed them (an
    // other stamp means none); each pair links to the collider's one before it.
    uint32_t lastPair = 0;
    uint64_t pairsStamp = 0;
    Vec3 builtScale;
    Vec3 builtCenter;
    ColliderShape builtShape;
    Vec3 syncedPosition;
    Quat syncedRotation;

    // Pose of the shape relative to the body's object (attached) or to its own object (static).
    btTransform local = btTransform::getIdentity();

    // As new, for another collider to use.
    void Reset() { *this = ColliderEntry{}; }
};

}  // namespace engine
