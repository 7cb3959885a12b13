#pragma once

#include "battle/Attacker.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// Animation interface of a melee unit: a fight stance, an attack swing on contact with a
// cooldown, and a death that shrinks the unit away.
class MeleeAttacker : public engine::Cloneable<MeleeAttacker, Attacker> {
public:
    static constexpr float ShrinkDelay = 2.5f;

    MeleeAttacker() : Cloneable(ShrinkDelay) {}

    float TimeCountDown = 0;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("TimeCountDown", &MeleeAttacker::TimeCountDown)};
    }

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;
    void Die() override;

protected:
    float& Countdown() override { return TimeCountDown; }
};

}  // namespace battle
