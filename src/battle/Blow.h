#pragma once

#include <cstdint>

#include "battle/PlayerType.h"
#include "battle/PlayerWeapon.h"
#include "engine/Ref.h"

namespace battle {

class ObjProperties;

// What a blow brings from its striker to its victim, fixed when it is struck: a projectile in
// flight still hurts as its thrower did, even if the thrower has died since.
struct Blow {
    int32_t damage = 0;
    // The striker's side: only blows from the player's army pay coins.
    PlayerType side = PlayerType::Player;
    // Melee blows bring the hit effect; projectiles bring their own impact.
    PlayerWeapon weapon = PlayerWeapon::Melee;
    // Null once the striker is gone.
    engine::Ref<ObjProperties> striker;
};

}  // namespace battle
