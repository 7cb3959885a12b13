#pragma once

#include "battle/PlayerType.h"
#include "battle/Toys.h"
#include "core/LevelProperties.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace battle {

class GridBox;
class PlayerController;

// The army controller's builder: the enemy army of the level at every reset, the player's
// grid restored from the store, and every unit the game creates in a cell.
class ArmyBuilder : public engine::Cloneable<ArmyBuilder> {
public:
    engine::Ref<PlayerController> controller;
    // The record of the level being played, handed down by the level flow before each reset.
    core::LevelProperties level;

    // Level reset: the purchase level and the enemy army of the current level.
    void Reset();
    // Restores the player's grid from the store, cell by cell.
    void LoadPlayers();
    // Creates a unit of `toy` at level `index` in `box` and enlists it in its army.
    void Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType, bool Upgraded);
    // One band of the enemy army: units of levels [MinLevel, MaxLevel) until the health budget
    // is spent or the next unit does not fit.
    void SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth, bool isProjectile);

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("controller", &ArmyBuilder::controller)};
    }
};

}  // namespace battle
