#pragma once

#include <cstdint>

#include "engine/Vec3.h"

namespace battle {

class ObjProperties;

// One blow that landed, as the battle announces it. The units are valid for the listeners'
// call only.
struct Hit {
    // Null when the striker is gone (a projectile's thrower removed meanwhile).
    ObjProperties* attacker = nullptr;
    ObjProperties* victim = nullptr;
    int32_t damage = 0;
    // Paid to the player for the blow: nothing for a hit on one of the player's units.
    int32_t coins = 0;
    // Where it landed, in world space.
    engine::Vec3 point;
};

}  // namespace battle
