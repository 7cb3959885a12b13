/*
 * Carries a thrown projectile from launch to removal. OnUpdate ages it, while OnFixedUpdate casts
 * a ray over the path covered since the previous physics step, so a fast shot cannot jump across a
 * thin object between two steps. A ray hit spawns the impact effect, deals the blow to Target and
 * calls Finish; a physics contact spawns the effect and calls Finish but deals no damage. Gone and
 * m_disarmed guard the physics callbacks, because a projectile can linger after its end has been
 * decided.
 */
#include "battle/ExplodingProjectile.h"

#include <algorithm>
#include <cmath>

#include "battle/Blow.h"
#include "battle/ObjProperties.h"
#include "engine/Delay.h"
#include "engine/Quat.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace battle {

namespace {

constexpr float LookRotationAge = 0.05f;
constexpr float MissileRemoveDelay = 5.0f;
// Far under any ground a battle is fought on: a shot down here has missed everything (it left
// the ground's edge) and would fall for ever.
constexpr float LostBelow = -10.0f;

// The rotation that turns `from` onto `to` (both non-zero).
engine::Quat FromToRotation(const engine::Vec3& from, const engine::Vec3& to) {
    engine::Vec3 a = from.Normalized();
    engine::Vec3 b = to.Normalized();
    // Rounding can push the dot product of two unit vectors just past 1, and acos of such a value
    // is NaN.
    float cosine = std::clamp(engine::Vec3::Dot(a, b), -1.0f, 1.0f);
    engine::Vec3 axis = engine::Vec3::Cross(a, b);
    // The cross product vanishes for parallel directions, so the sign of the cosine has to tell
    // "same" from "opposite".
    if (axis.SqrMagnitude() < 1e-12f) {
        if (cosine > 0) {
            return engine::Quat::Identity();
        }
        // Opposite: half a turn about any axis perpendicular to `from`.
        axis = engine::Vec3::Cross(
            std::abs(a.x) < 0.9f ? engine::Vec3::Right() : engine::Vec3::Up(), a);
    }
    constexpr float RadToDeg = 57.29577951308232f;
    // Turning (0,0,1) onto (0,1,0) gives cosine 0, so 90 degrees about the axis (-1,0,0).
    return engine::Quat::AngleAxis(std::acos(cosine) * RadToDeg, axis.Normalized());
}

}  // namespace

bool ExplodingProjectile::Gone() const {
    return GetSceneObject().IsDestroyPending();
}

void ExplodingProjectile::OnStart() {
    thisRigidbody = GetSceneObject().GetComponent<engine::Rigidbody>();
    thisCollider = GetSceneObject().GetComponent<engine::Collider>();
    // For a homing shot the tag lookup replaces whatever missileTarget held. With no tagged object
    // it becomes null, and the shot is pushed along its current forward axis.
    if (Missile) {
        engine::SceneObject* target = engine::World::Current().FindWithTag("Target");
        missileTarget = target ? &target->GetTransform() : nullptr;
    }
    // The first ray starts here; a stale position would make it sweep through places the shot
    // never crossed.
    previousPosition = GetTransform().Position();
}

void ExplodingProjectile::OnUpdate() {
    if (Gone()) {
        return;
    }
    // Counts for untimed shots too, because OnFixedUpdate compares this age with LookRotationAge.
    timer += engine::Time::DeltaTime();
    if (explodeOnTimer && timer >= explosionTimer) {
        Explode();
    }
}

void ExplodingProjectile::Explode() {
    if (const engine::SceneObject* effect = explosionTemplate.Get()) {
        engine::World::Current().Instantiate(*effect, GetTransform().Position(),
                                             engine::Quat::Identity());
    }
    engine::World::Current().Destroy(&GetSceneObject());
}

void ExplodingProjectile::OnFixedUpdate() {
    if (Gone() || m_disarmed) {
        return;
    }
    engine::Transform& self = GetTransform();
    if (self.Position().y < LostBelow) {
        // Nothing to hit down here: it goes without an effect or a blow.
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    engine::Rigidbody* body = thisRigidbody.Get();

    if (Missile) {
        // Compounds once per physics step: a speed of 100 with multiplier 0.1 becomes 110, then
        // 121.
        projectileSpeed += projectileSpeed * projectileSpeedMultiplier;
        if (engine::Transform* target = missileTarget.Get()) {
            self.LookAt(*target);
        }
        if (body) {
            body->AddForce(self.Forward() * projectileSpeed, engine::ForceMode::Force);
        }
    }

    // Comes after the homing turn, so with both flags set the flight direction replaces the LookAt
    // rotation once the shot is old enough. The force above has already used the earlier heading.
    if (LookRotation && timer >= LookRotationAge && body) {
        engine::Vec3 velocity = body->Velocity();
        if (velocity.SqrMagnitude() > 1e-12f) {
            self.SetRotation(engine::Quat::LookRotation(velocity));
        }
    }

    engine::Vec3 position = self.Position();
    engine::Vec3 travel = position - previousPosition;
    float distance = travel.Magnitude();
    // A shot that has barely moved has no usable direction, and the division by distance below
    // needs a non-zero value.
    if (distance > 1e-6f) {
        // The projectile's own layer is left out, so the ray never meets the projectile
        // itself (its collider sits at the end of the ray) nor another one in flight.
        int mask = engine::PhysicsLayers::AllLayers;
        int layer = GetSceneObject().Layer();
        // Layer 9, for example, clears bit 9 of the mask; layer 0 leaves the mask whole.
        if (layer > 0) {
            mask &= ~(1 << layer);
        }
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(previousPosition, travel / distance, hit, distance, mask)) {
            // Pulls the shot back to the surface it met, so previousPosition below records that
            // point and a shot that flies on casts its next ray from there.
            self.SetPosition(hit.point);
            SpawnImpact(hit.point, hit.normal, true);
            ObjProperties* victim = Target.Get();
            if (victim && victim->Opponent) {
                // Whatever the ray met: a shot that misses and strikes the ground still counts.
                victim->ApplyDamage(hit.point,
                                    Blow{damage, side, PlayerWeapon::Projectile, Thrower});
            }
            Finish();
        }
    }
    previousPosition = self.Position();
}

void ExplodingProjectile::OnContactEnter(const engine::Contact& contact) {
    // The empty test protects the front() call below, which needs at least one contact point.
    if (Gone() || m_disarmed || contact.contacts.empty()) {
        return;
    }
    // When the collider belongs to a rigidbody, the tag is read from the body's object, which may
    // be a parent of the part touched.
    const engine::SceneObject* other =
        contact.rigidbody ? &contact.rigidbody->GetSceneObject() : contact.other;
    if (other && other->CompareTag("FX")) {
        return;
    }
    const engine::ContactPoint& first = contact.contacts.front();
    // ignorePrevRotation affects contacts alone; the ray path passes true regardless.
    SpawnImpact(first.point, first.normal, !ignorePrevRotation);
    Finish();
}

void ExplodingProjectile::SpawnImpact(const engine::Vec3& point, const engine::Vec3& normal,
                                      bool rotate) {
    if (const engine::SceneObject* effect = impactTemplate.Get()) {
        engine::Quat rotation = rotate && normal.SqrMagnitude() > 1e-12f
                                    ? FromToRotation(engine::Vec3::Forward(), normal)
                                    : engine::Quat::Identity();
        engine::World::Current().Instantiate(*effect, point, rotation);
    }
}

void ExplodingProjectile::Finish() {
    // A shot with both flags set takes the homing path below, and its timer can still call Explode
    // while it waits to be removed.
    if (!explodeOnTimer && !Missile) {
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    if (!Missile) {
        return;  // a timed explosion flies on until its timer runs out
    }
    m_disarmed = true;
    if (engine::Collider* collider = thisCollider.Get()) {
        collider->SetEnabled(false);
    }
    if (engine::SceneObject* trail = particleKillGroup.Get()) {
        trail->SetActive(false);
    }
    if (engine::Rigidbody* body = thisRigidbody.Get()) {
        body->SetVelocity(engine::Vec3::Zero());
    }
    // Holds a Ref instead of a raw pointer, because the projectile may be destroyed before the
    // five seconds are over.
    engine::Ref<engine::SceneObject> self(GetSceneObject());
    StartRoutine(engine::Delay(
        [self] {
            if (engine::SceneObject* o = self.Get()) {
                engine::World::Current().Destroy(o);
            }
        },
        MissileRemoveDelay));
}

}  // namespace battle
