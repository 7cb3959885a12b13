/*
 * Declares a weapon whose pose methods share two private helpers, one for the arm and one for the
 * blade, so a pose comes down to two numbers, plus the particles around an attack.
 */
#pragma once

#include "battle/ContinuousRotator.h"
#include "battle/MountedWeapon.h"
#include "engine/ParticleSystem.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace battle {

// A circular saw on an arm: the arm lowers and the saw spins faster as the unit fights.
class RoundBlade_Weapon : public engine::Cloneable<RoundBlade_Weapon, MountedWeapon> {
public:
    // Arm angle about its local x axis, used both idle and attacking; the fight pose is 0.
    static constexpr float RaisedAngle = 35.0f;
    static constexpr float SwingTime = 0.5f;

    engine::Ref<engine::Transform> Hand;
    engine::Ref<engine::ParticleSystem> particle;
    engine::Ref<ContinuousRotator> blade;

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Hand", &RoundBlade_Weapon::Hand),
                          engine::MakeField("particle", &RoundBlade_Weapon::particle),
                          engine::MakeField("blade", &RoundBlade_Weapon::blade)};
    }

private:
    void SetRate(float degreesPerSecond);
    // With fromRest the arm first snaps to zero rotation; otherwise it swings on from where it is.
    void TurnHand(float x, bool fromRest);
};

}  // namespace battle
