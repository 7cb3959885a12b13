#pragma once

#include <cstdint>

#include "battle/PlayerType.h"

namespace battle {

// How a battle ended: the side whose army still stands, and the coins the player's hits
// earned in the level.
struct BattleResult {
    PlayerType winner = PlayerType::Player;
    int32_t earnings = 0;
};

}  // namespace battle
