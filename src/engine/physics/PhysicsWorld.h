#pragma once

#include <memory>

#include "engine/Subsystem.h"
#include "engine/Vec3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class Collider;
class Component;
class Rigidbody;

// The rigid-body simulation of a world: the host adds it with world.AddSubsystem<PhysicsWorld>().
// Each fixed step it moves kinematic bodies to their transforms, advances the simulation by
// one step, writes dynamic bodies back to their transforms and sends contact and trigger
// events. Colliders and rigid bodies join it while they run.
class PhysicsWorld : public Subsystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of the current world; null when there is none.
    static PhysicsWorld* Current();
    // The physics of the world a component lives in; null when it is in none.
    static PhysicsWorld* Of(const Component& component);

    void OnPhysicsStep(World& world, float dt) override;
    void OnSceneUnloading(World& world) override;
    void OnSceneLoaded(World& world) override;

    // Against the bodies as they are now (transforms changed since the last step included).
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers);

    Vec3 Gravity() const { return m_gravity; }
    void SetGravity(const Vec3& gravity);

    int BodyCount() const;
    int ColliderCount() const;

private:
    friend class Collider;
    friend class Rigidbody;
    struct Impl;

    // Called by the components as they start and stop running (and when destroyed without
    // hooks). Leaving sends the exits of the component's current contacts and triggers.
    void Join(Collider& collider);
    void Leave(Collider& collider, bool sendEvents);
    void Join(Rigidbody& body);
    void Leave(Rigidbody& body, bool sendEvents);

    Vec3 m_gravity{0, -9.81f, 0};
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
