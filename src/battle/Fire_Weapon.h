#pragma once

#include <vector>

#include "battle/MountedWeapon.h"
#include "engine/ParticleSystem.h"
#include "engine/Ref.h"

namespace battle {

// Flame jets: they burn out while the unit is placed and burn without end while it fights.
class Fire_Weapon : public engine::Cloneable<Fire_Weapon, MountedWeapon> {
public:
    std::vector<engine::Ref<engine::ParticleSystem>> Fire;
    // The jet being switched by ActiveLoop; not authored.
    engine::Ref<engine::ParticleSystem> main;

    void Idle() override;
    void DuringFight() override;
    // The jets keep whatever state the battle start gave them.
    void StartAttacking() override {}
    void StopAttacking() override {}

    // Sets every jet's looping to `action`, then plays it or stops it.
    void ActiveLoop(bool action, bool Play);

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Fire", &Fire_Weapon::Fire),
                          engine::MakeField("main", &Fire_Weapon::main)};
    }
};

}  // namespace battle
