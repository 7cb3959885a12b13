#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace battle {

// The army controller: owns both armies of a level, sells units and runs the battle.
class PlayerController : public engine::Cloneable<PlayerController> {
public:
    static engine::Ref<PlayerController> instance;

    bool IsFighiting = false;

    // Level reset: builds the enemy army and the player's purchase level.
    void Reset();

    void OnCreate() override;
};

}  // namespace battle
