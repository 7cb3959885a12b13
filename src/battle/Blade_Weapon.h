#pragma once

#include "battle/ContinuousRotator.h"
#include "battle/MountedWeapon.h"
#include "engine/Ref.h"

namespace battle {

// A spinning blade: the unit's fighting state is how fast the blade turns.
class Blade_Weapon : public engine::Cloneable<Blade_Weapon, MountedWeapon> {
public:
    static constexpr float IdleRate = 400.0f;
    static constexpr float FightRate = 600.0f;
    static constexpr float AttackRate = 1500.0f;

    engine::Ref<ContinuousRotator> blade;

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("blade", &Blade_Weapon::blade)};
    }

private:
    void SetRate(float degreesPerSecond);
};

}  // namespace battle
