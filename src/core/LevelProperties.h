#pragma once

#include "core/LevelsData.h"

namespace core {

// One level of the level list: the enemy's bands and whether it is a boss level.
struct LevelProperties {
    LevelsData ProjectilePlayer;
    LevelsData MeleePlayer;
    LevelsData Boss;
    bool IsBossLevel = false;
};

}  // namespace core
