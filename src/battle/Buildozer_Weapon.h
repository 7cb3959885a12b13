#pragma once

#include "battle/MountedWeapon.h"
#include "engine/AnimationCurve.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace battle {

// A bulldozer blade: tilted back while placed and on each push, level while fighting.
class Buildozer_Weapon : public engine::Cloneable<Buildozer_Weapon, MountedWeapon> {
public:
    static constexpr float TiltAngle = -30.0f;
    static constexpr float SwingTime = 0.5f;

    engine::Ref<engine::Transform> Weapon;
    // Easing of the push stroke; a smooth start and stop unless the template says otherwise.
    engine::AnimationCurve Behavior = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Weapon", &Buildozer_Weapon::Weapon)};
    }
};

}  // namespace battle
