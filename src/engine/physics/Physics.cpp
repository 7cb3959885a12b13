/*
 * Forwards each cast to the PhysicsWorld of the current world, so without one there is no hit and
 * hit stays untouched; the origin and direction form normalizes the direction and ignores
 * triggers.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      bool hitTriggers) {
    PhysicsWorld* physics = PhysicsWorld::Current();
    return physics && physics->Raycast(ray, hit, maxDistance, layerMask, hitTriggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask) {
    return Raycast(Ray{origin, direction.Normalized()}, hit, maxDistance, layerMask, false);
}

}  // namespace engine
