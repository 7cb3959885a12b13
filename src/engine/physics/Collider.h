#pragma once

#include "engine/Component.h"
#include "engine/Vec3.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct ColliderEntry;

// The geometry of a collider in its object's local space, before the object's scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};   // box
    float radius = 0.5f;  // sphere, capsule
    float height = 2.0f;  // capsule, end to end
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
    bool operator==(const ColliderShape&) const = default;
};

// Base of the shapes that take part in contacts, triggers and ray casts. A collider with no
// Rigidbody on its object or a parent is static. Disabling it takes it out of the physics.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center;  // offset in the object's local space

    Collider() = default;
    Collider(const Collider& other);
    ~Collider() override;

    // The Rigidbody on this object or the nearest parent.
    Rigidbody* AttachedRigidbody() const;
    virtual ColliderShape Shape() const = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    PhysicsWorld* m_world = nullptr;
    ColliderEntry* m_entry = nullptr;
};

}  // namespace engine
