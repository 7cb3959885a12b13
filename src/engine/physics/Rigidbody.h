#pragma once

#include "engine/Component.h"
#include "engine/Vec3.h"
#include "engine/physics/ForceMode.h"
#include "engine/physics/RigidbodyConstraints.h"

namespace engine {

class PhysicsWorld;
struct BodyEntry;

// A body simulated by the physics world; its shape is the colliders on its object and on the
// children that have no rigid body of their own.
class Rigidbody : public Cloneable<Rigidbody> {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;

    // The least mass a body is simulated and pushed with, so that a mass of zero divides nothing.
    static constexpr float MinMass = 1e-3f;

    Rigidbody() = default;
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // Kinematic bodies follow their Transform and push dynamic ones.
    bool IsKinematic() const { return m_kinematic; }
    void SetKinematic(bool kinematic);
    // RigidbodyConstraints bits.
    int Constraints() const { return m_constraints; }
    void SetConstraints(int bits);

    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // Radians per second about the world axes.
    Vec3 AngularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);

    // Force and Acceleration act during the next physics step only; Impulse and
    // VelocityChange change the velocity at once. Frozen axes are left alone; kinematic
    // bodies ignore forces.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);

    // The body's position: the same as its transform's after each step.
    Vec3 Position() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    // Zeroes the components of v along frozen position axes.
    Vec3 MaskLinear(const Vec3& v) const;
    Vec3 MaskAngular(const Vec3& v) const;

    bool m_kinematic = false;
    int m_constraints = ConstraintsNone;
    // Kept while the body is not in a physics world, and handed to it on joining.
    Vec3 m_velocity;
    Vec3 m_angularVelocity;
    // Force for the next step, in newtons, and acceleration (applied × mass at the step).
    Vec3 m_pendingForce;
    Vec3 m_pendingAcceleration;
    PhysicsWorld* m_world = nullptr;
    BodyEntry* m_entry = nullptr;
};

}  // namespace engine
