/*
 * Enters a collider into its physics world when enabled and takes it out when disabled or
 * destroyed, with m_world guarding both exits.
 */
#include "engine/physics/Collider.h"

#include "engine/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// Copies only the settings: m_world and m_entry stay null, so the copy starts outside any world.
Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    // Normally gone already through OnDisable; this covers a teardown without hooks.
    if (m_world) {
        m_world->Leave(*this, false);
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    return Owner() ? Owner()->GetComponentInParent<Rigidbody>() : nullptr;
}

void Collider::OnEnable() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(*this)) {
        physics->Join(*this);
    }
}

void Collider::OnDisable() {
    if (m_world) {
        m_world->Leave(*this, true);
    }
}

}  // namespace engine
