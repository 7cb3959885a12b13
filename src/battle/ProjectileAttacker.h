#pragma once

#include "battle/Attacker.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace battle {

class ObjProperties;

// Animation interface of a projectile unit: it stands, throws a physical projectile at its
// opponent at most once per cooldown, and shrinks away when it dies.
class ProjectileAttacker : public engine::Cloneable<ProjectileAttacker, Attacker> {
public:
    static constexpr float ShrinkDelay = 2.0f;

    ProjectileAttacker() : Cloneable(ShrinkDelay) {}

    float TimeCountdown = 0;
    // Template whose root carries a Rigidbody and an ExplodingProjectile.
    engine::Ref<engine::SceneObject> Projectile;
    engine::Ref<engine::Transform> FirePoint;
    float BulletShotDelay = 0;
    // Launch force, applied for one physics step.
    float speed = 0;

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;
    void Die() override;

    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("TimeCountdown", &ProjectileAttacker::TimeCountdown),
            engine::MakeField("Projectile", &ProjectileAttacker::Projectile),
            engine::MakeField("FirePoint", &ProjectileAttacker::FirePoint),
            engine::MakeField("BulletShotDelay", &ProjectileAttacker::BulletShotDelay),
            engine::MakeField("speed", &ProjectileAttacker::speed)};
    }

protected:
    float& Countdown() override { return TimeCountdown; }

private:
    engine::Routine Throw();
};

}  // namespace battle
