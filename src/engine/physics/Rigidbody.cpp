/*
 * Keeps a body's velocities, constraints and pending forces, and works with or without a Bullet
 * body behind it. While one exists, velocity and position are read from it and the setters write
 * through to it; otherwise the stored members and the transform serve. Impulses go through
 * SetVelocity at once, while forces and accelerations only add up for the next step.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/physics/BodyEntry.h"
#include "engine/physics/BulletMath.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Pending forces, m_world and m_entry keep their defaults, so a copy is in no world until its own
// OnEnable.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Cloneable<Rigidbody>(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      useGravity(other.useGravity),
      m_kinematic(other.m_kinematic),
      m_constraints(other.m_constraints),
      m_velocity(other.m_velocity),
      m_angularVelocity(other.m_angularVelocity) {}

Rigidbody::~Rigidbody() {
    if (m_world) {
        m_world->Leave(*this, false);
    }
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(*this)) {
        physics->Join(*this);
    }
}

void Rigidbody::OnDisable() {
    if (m_world) {
        m_world->Leave(*this, true);
    }
}

void Rigidbody::SetKinematic(bool kinematic) {
    m_kinematic = kinematic;
}

void Rigidbody::SetConstraints(int bits) {
    // Bits outside FreezeAll are dropped: 5 & 126 leaves 4, FreezePositionY.
    m_constraints = bits & FreezeAll;
    // Masks the live velocity, not the last stored one, so a newly frozen axis stops at once and
    // the others keep their speed.
    m_velocity = MaskLinear(Velocity());
    m_angularVelocity = MaskAngular(AngularVelocity());
    if (m_entry && m_entry->body) {
        m_entry->body->setLinearVelocity(ToBt(m_velocity));
        m_entry->body->setAngularVelocity(ToBt(m_angularVelocity));
    }
}

Vec3 Rigidbody::MaskLinear(const Vec3& v) const {
    return {(m_constraints & FreezePositionX) ? 0.0f : v.x,
            (m_constraints & FreezePositionY) ? 0.0f : v.y,
            (m_constraints & FreezePositionZ) ? 0.0f : v.z};
}

Vec3 Rigidbody::MaskAngular(const Vec3& v) const {
    return {(m_constraints & FreezeRotationX) ? 0.0f : v.x,
            (m_constraints & FreezeRotationY) ? 0.0f : v.y,
            (m_constraints & FreezeRotationZ) ? 0.0f : v.z};
}

Vec3 Rigidbody::Velocity() const {
    if (m_entry && m_entry->body) {
        return FromBt(m_entry->body->getLinearVelocity());
    }
    return m_velocity;
}

void Rigidbody::SetVelocity(const Vec3& velocity) {
    m_velocity = MaskLinear(velocity);
    // For a kinematic body only the stored value changes.
    if (m_entry && m_entry->body && !m_kinematic) {
        m_entry->body->setLinearVelocity(ToBt(m_velocity));
        // Bullet does not wake a sleeping body when its velocity is set, so it would stay still
        // without this.
        m_entry->body->activate(true);
    }
}

Vec3 Rigidbody::AngularVelocity() const {
    if (m_entry && m_entry->body) {
        return FromBt(m_entry->body->getAngularVelocity());
    }
    return m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& velocity) {
    m_angularVelocity = MaskAngular(velocity);
    if (m_entry && m_entry->body && !m_kinematic) {
        m_entry->body->setAngularVelocity(ToBt(m_angularVelocity));
        m_entry->body->activate(true);
    }
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (m_kinematic) {
        return;
    }
    switch (mode) {
        case ForceMode::Force:
            m_pendingForce += force;
            break;
        case ForceMode::Acceleration:
            m_pendingAcceleration += force;
            break;
        case ForceMode::Impulse:
            // An impulse of 6 on mass 2 adds 3 to the velocity. SetVelocity then masks frozen axes
            // and wakes the body.
            SetVelocity(Velocity() + force / std::max(mass, MinMass));
            break;
        case ForceMode::VelocityChange:
            SetVelocity(Velocity() + force);
            break;
    }
}

Vec3 Rigidbody::Position() const {
    if (m_entry && m_entry->body) {
        return FromBt(m_entry->body->getWorldTransform().getOrigin());
    }
    return Owner() ? GetTransform().Position() : Vec3{};
}

}  // namespace engine
