#pragma once

#include "battle/Player.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// What every weapon animator shares: the record of its unit, and the unit's way off the field.
// A weapon shows the fighting state only; dying, celebrating and leaving through the portal
// look as they do for every other unit, or an armed unit would stay on the field for good.
class MountedWeapon : public Player {
public:
    engine::Ref<ObjProperties> op;

    // The dead pose, then the shrink-away after the family's delay.
    void Die() override;
    void Victory() override;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("op", &MountedWeapon::op)};
    }
    // Abstract, so not a Cloneable of its own (see Attacker).
    void VisitRefs(engine::RefVisitor& v) override {
        Player::VisitRefs(v);
        engine::VisitFieldRefs(*this, v);
    }

protected:
    MountedWeapon() = default;

    void EnterPortal() override;
};

}  // namespace battle
