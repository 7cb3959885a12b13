#pragma once

#include <cstdint>

#include "battle/PlayerType.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec3.h"

namespace engine {
class Collider;
class Rigidbody;
class SceneObject;
class Transform;
}  // namespace engine

namespace battle {

class ObjProperties;

// A thrown projectile: flies under physics, finds what it meets by a ray between its last two
// positions, makes its impact effect there and damages the unit it was thrown at.
class ExplodingProjectile : public engine::Cloneable<ExplodingProjectile> {
public:
    engine::Ref<engine::SceneObject> impactTemplate;
    engine::Ref<engine::SceneObject> explosionTemplate;
    float thrust = 0;
    engine::Ref<engine::Rigidbody> thisRigidbody;
    // Trail effects hidden when a homing projectile hits.
    engine::Ref<engine::SceneObject> particleKillGroup;
    engine::Ref<engine::Collider> thisCollider;
    bool LookRotation = true;
    bool Missile = false;
    engine::Ref<engine::Transform> missileTarget;
    float projectileSpeed = 0;
    float projectileSpeedMultiplier = 0;
    bool ignorePrevRotation = false;
    bool explodeOnTimer = false;
    float explosionTimer = 0;
    float timer = 0;
    engine::Vec3 previousPosition;
    engine::Ref<ObjProperties> Target;
    // The thrower's blow, set with Target: the projectile hurts as its thrower did.
    int32_t damage = 0;
    PlayerType side = PlayerType::Player;
    engine::Ref<ObjProperties> Thrower;

    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
    void OnContactEnter(const engine::Contact& contact) override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("impactTemplate", &ExplodingProjectile::impactTemplate),
            engine::MakeField("explosionTemplate", &ExplodingProjectile::explosionTemplate),
            engine::MakeField("thrust", &ExplodingProjectile::thrust),
            engine::MakeField("thisRigidbody", &ExplodingProjectile::thisRigidbody),
            engine::MakeField("particleKillGroup", &ExplodingProjectile::particleKillGroup),
            engine::MakeField("thisCollider", &ExplodingProjectile::thisCollider),
            engine::MakeField("LookRotation", &ExplodingProjectile::LookRotation),
            engine::MakeField("Missile", &ExplodingProjectile::Missile),
            engine::MakeField("missileTarget", &ExplodingProjectile::missileTarget),
            engine::MakeField("projectileSpeed", &ExplodingProjectile::projectileSpeed),
            engine::MakeField("projectileSpeedMultiplier",
                              &ExplodingProjectile::projectileSpeedMultiplier),
            engine::MakeField("ignorePrevRotation", &ExplodingProjectile::ignorePrevRotation),
            engine::MakeField("explodeOnTimer", &ExplodingProjectile::explodeOnTimer),
            engine::MakeField("explosionTimer", &ExplodingProjectile::explosionTimer),
            engine::MakeField("timer", &ExplodingProjectile::timer),
            engine::MakeField("previousPosition", &ExplodingProjectile::previousPosition),
            engine::MakeField("Target", &ExplodingProjectile::Target),
            engine::MakeField("damage", &ExplodingProjectile::damage),
            engine::MakeField("side", &ExplodingProjectile::side),
            engine::MakeField("Thrower", &ExplodingProjectile::Thrower)};
    }

private:
    // The impact effect, its forward axis along `normal` when `rotate`.
    void SpawnImpact(const engine::Vec3& point, const engine::Vec3& normal, bool rotate);
    // After a hit: destroy, disarm (homing) or fly on (timed), as the flags say.
    void Finish();
    void Explode();
    bool Gone() const;

    // Set once a homing projectile has hit: it deals no more damage and waits to be removed.
    bool m_disarmed = false;
};

}  // namespace battle
