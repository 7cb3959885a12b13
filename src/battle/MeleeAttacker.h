#pragma once

#include "battle/Player.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// Animation interface of a melee unit: a fight stance, an attack swing on contact with a
// cooldown, and a death that shrinks the unit away.
class MeleeAttacker : public engine::Cloneable<MeleeAttacker, Player> {
public:
    static constexpr float ShrinkDelay = 2.5f;

    engine::Ref<ObjProperties> op;
    // Cooldown between two attack swings.
    float Delay = 1.0f;
    float TimeCountDown = 0;

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;
    void Die() override;
    void Victory() override;

    // Shrinks away after ShrinkDelay, or deactivates the unit at once.
    void Disappear(bool animate);
    void Disappear() { Disappear(true); }

    void OnUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

protected:
    void EnterPortal() override;
};

}  // namespace battle
