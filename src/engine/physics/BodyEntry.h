#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/Quat.h"
#include "engine/Vec3.h"

namespace engine {

class Rigidbody;
struct ColliderEntry;

// The simulated side of one Rigidbody: its Bullet body and the colliders that shape it.
struct BodyEntry {
    // Every pass of a step (the sync, the pair filter, the write-back, the contacts) reads the
    // fields from here to `contactVelocity`; they come first and together so that a step over
    // a thousand bodies touches as few cache lines as it can.
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> solids;  // the shape's parts, compound child order
    int layer = 0;
    bool inWorld = false;
    bool shapeDirty = true;

    // Settings as last handed to Bullet.
    bool applied = false;
    bool kinematic = false;
    bool useGravity = true;
    int constraints = 0;
    float mass = 0;
    float drag = 0;
    float angularDrag = 0;

    // The transform as the last write-back left it: a difference is a teleport by game code.
    bool written = false;
    Vec3 writtenPosition;
    Quat writtenRotation;
    btVector3 writtenOrigin{0, 0, 0};
    btQuaternion writtenBasis{0, 0, 0, 1};
    uint32_t writtenChanges = 0;  // the transform's change count then

    // Velocity used for the relative velocity of contacts: before the step for dynamic
    // bodies (the approach speed), the step's own motion for kinematic ones.
    Vec3 contactVelocity;

    // Read when the structure changes.
    Handle handle;
    uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;  // several parts, or one with an offset
    std::unique_ptr<btEmptyShape> empty;        // no solid collider at all
    std::vector<ColliderEntry*> triggers;       // trigger colliders carried along

    // As new, for another body to use; the lists keep their room.
    void Reset() {
        std::vector<ColliderEntry*> keptSolids = std::move(solids);
        std::vector<ColliderEntry*> keptTriggers = std::move(triggers);
        *this = BodyEntry{};
        keptSolids.clear();
        keptTriggers.clear();
        solids = std::move(keptSolids);
        triggers = std::move(keptTriggers);
    }
};

}  // namespace engine
