#pragma once

#include <cmath>

#include "engine/Vec3.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

// Queries on the current world's physics; false when the world has no PhysicsWorld.
class Physics {
public:
    // The closest hit within maxDistance on a layer of layerMask; triggers only when asked.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITY,
                        int layerMask = PhysicsLayers::AllLayers, bool hitTriggers = false);
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance, int layerMask = PhysicsLayers::AllLayers);
};

}  // namespace engine
