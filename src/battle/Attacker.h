#pragma once

#include "battle/Player.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// What the melee and projectile attackers share: the record of their unit, a cooldown between
// two attacks counted down every frame, the victory pose, and the way out through the portal
// or, after death, by shrinking away.
class Attacker : public Player {
public:
    engine::Ref<ObjProperties> op;
    // Cooldown between two attacks.
    float Delay = 1.0f;

    void Victory() override;

    // Shrinks away after the family's delay, or deactivates the unit at once.
    void Disappear(bool animate);
    void Disappear() { Disappear(true); }

    void OnUpdate() override;
    void VisitRefs(engine::RefVisitor& v) override;

protected:
    explicit Attacker(float shrinkDelay) : m_shrinkDelay(shrinkDelay) {}

    void EnterPortal() override;
    // The cooldown still to run; each family keeps it in a field of its own name.
    virtual float& Countdown() = 0;

private:
    float m_shrinkDelay;
};

}  // namespace battle
