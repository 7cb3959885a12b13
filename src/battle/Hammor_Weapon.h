#pragma once

#include "battle/MountedWeapon.h"
#include "engine/ParticleSystem.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"

namespace battle {

// A swinging hammer: raised while placed and on each attack, lowered while fighting.
class Hammor_Weapon : public engine::Cloneable<Hammor_Weapon, MountedWeapon> {
public:
    static constexpr float RaisedAngle = 90.0f;
    static constexpr float SwingTime = 0.5f;

    engine::Ref<engine::Transform> Weapon;
    engine::Ref<engine::ParticleSystem> Particles;
    // The latest rotation tween, so that a disabled hammer stops where it stands.
    engine::Tween Moving;

    void Idle() override;
    void DuringFight() override;
    void StartAttacking() override;
    void StopAttacking() override;

    void OnDisable() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Weapon", &Hammor_Weapon::Weapon),
                          engine::MakeField("Particles", &Hammor_Weapon::Particles)};
    }

private:
    void Swing(float x, bool fromRest);
    void Burst();
};

}  // namespace battle
