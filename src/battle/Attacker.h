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

    // Abstract, so not a Cloneable of its own: Player's Cloneable visits Player's table, this
    // override visits this one, and each family's Cloneable visits the family's own fields.
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("op", &Attacker::op),
                          engine::MakeField("Delay", &Attacker::Delay)};
    }
    void VisitRefs(engine::RefVisitor& v) override {
        Player::VisitRefs(v);
        engine::VisitFieldRefs(*this, v);
    }

protected:
    explicit Attacker(float shrinkDelay) : m_shrinkDelay(shrinkDelay) {}

    void EnterPortal() override;
    // The cooldown still to run; each family keeps it in a field of its own name.
    virtual float& Countdown() = 0;

private:
    float m_shrinkDelay;
};

}  // namespace battle
