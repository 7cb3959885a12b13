/*
 * Puts the units of a battle on their grids and enlists them with the controller. Reset empties
 * the unit lists and buys the enemy army from the level's health budgets, while LoadPlayers
 * restores the player's cells. Spawn is the shared last step: it places one unit in a cell and
 * adds it to the list of its side. Spawn only appends, so the lists have to be cleared before the
 * enemies are bought.
 */
#include "battle/ArmyBuilder.h"

#include <algorithm>
#include <string>

#include "battle/ArmyCues.h"
#include "battle/BattleReferee.h"
#include "battle/GridBox.h"
#include "battle/GridController.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"

namespace battle {

// Prepares the controller for a level. The global instance is filled in only when it is empty, so
// one already set stays.
void ArmyBuilder::Reset() {
    PlayerController& army = *controller;
    if (!PlayerController::instance) {
        PlayerController::instance = army;
    }
    // Bought units gain one level every five levels, up to the top of the catalogue.
    int32_t top = static_cast<int32_t>(army.ToysList_Melee.size()) - 1;
    // Level 23 gives 23 / 5 = 4, or 3 when the melee catalogue has four entries. An empty
    // catalogue makes `top` -1, and the inner max keeps the upper bound from falling below the
    // lower, which std::clamp does not allow.
    core::GameData::SpawnLevel =
        std::clamp(core::GameData::VisibleLevelId() / 5, 0, std::max(top, 0));
    army.AIObjects = {};
    army.PlayerObjects = {};
    army.referee->Rearm();

    // A boss level spends only the boss budget. Otherwise projectile units are bought first and so
    // get the first pick of free cells.
    if (level.IsBossLevel) {
        SpawnAi(level.Boss.MinLevel, level.Boss.MaxLevel, level.Boss.MaxHealth, true);
    } else {
        SpawnAi(level.ProjectilePlayer.MinLevel, level.ProjectilePlayer.MaxLevel,
                level.ProjectilePlayer.MaxHealth, true);
        SpawnAi(level.MeleePlayer.MinLevel, level.MeleePlayer.MaxLevel, level.MeleePlayer.MaxHealth,
                false);
    }
}

void ArmyBuilder::LoadPlayers() {
    GridController* grid = controller->PlayerGrid.Get();
    if (!grid) {
        engine::Log::Warning("PlayerController: no player grid to restore");
        return;
    }
    // Two passes on purpose: every cell has been through check before the first one loads. Empty
    // references are skipped in both.
    for (const engine::Ref<GridBox>& cell : grid->Grid) {
        if (GridBox* box = cell.Get()) {
            box->check();
        }
    }
    for (const engine::Ref<GridBox>& cell : grid->Grid) {
        if (GridBox* box = cell.Get()) {
            box->Load();
        }
    }
}

// Takes effect only with both a template and a free cell; a null or occupied box leaves the lists
// as they were. `index` is the toy's place in its catalogue and becomes the unit's level.
void ArmyBuilder::Spawn(const Toys& toy, int index, GridBox* box, PlayerType _PlayerType,
                        bool Upgraded) {
    ObjProperties* model = toy.GetObj(_PlayerType == PlayerType::AI);
    if (model) {
        // The copy carries its level from the template.
        model->ObjLevel = index;
    }
    // Noted before SpawnObj runs, because afterwards the cell's flag can no longer tell a new unit
    // from one that stood there already.
    bool wasFree = box && !box->IsOqupied;
    if (box && !wasFree) {
        // Enlisting the unit already standing there would count it twice.
        engine::Log::Warning("PlayerController: cell " + box->GetSceneObject().Name() +
                             " is occupied; no unit spawned");
    }
    if (model && wasFree) {
        box->SpawnObj(*model, _PlayerType, toy, Upgraded);
    }
    // Asks the cell whether the unit really arrived, so that a failed placement is not enlisted.
    ObjProperties* unit = wasFree && box->IsOqupied ? box->CarryObj.Get() : nullptr;
    if (unit) {
        if (_PlayerType == PlayerType::AI) {
            controller->AIObjects.emplace_back(unit);
            unit->GetSceneObject().SetTag("AI");
        } else {
            controller->PlayerObjects.emplace_back(unit);
            unit->GetSceneObject().SetTag("Player");
            // Only the player's cells are saved; Reset buys the enemies anew.
            box->Save();
        }
    }
    ArmyCues::Play(services::SoundType::Spawn);
}

// Spends a health budget on random units from the band. With 100 to spend and units of 30 health
// it buys three, and the 10 left over end it. The first draw that costs too much stops the band,
// even if a cheaper entry would still fit.
void ArmyBuilder::SpawnAi(int MinLevel, int MaxLevel, int targetTotalHealth, bool isProjectile) {
    const PlayerController& army = *controller;
    const bool boss = level.IsBossLevel;
    const std::vector<Toys>& list =
        boss ? army.ToysList_Bosses
             : (isProjectile ? army.ToysList_Projectile : army.ToysList_Melee);
    // Has to come before the clamping below, since an empty list would give a last index of -1.
    if (list.empty()) {
        if (targetTotalHealth > 0) {
            engine::Log::Warning(std::string("PlayerController: the ") +
                                 (boss           ? "boss"
                                  : isProjectile ? "projectile"
                                                 : "melee") +
                                 " catalogue is empty; no enemy units for this band");
        }
        return;
    }
    int last = static_cast<int>(list.size()) - 1;
    // Pulls the band into the catalogue: with four entries, 2 to 9 becomes 2 to 3.
    int low = std::clamp(MinLevel, 0, last);
    int high = std::clamp(MaxLevel, 0, last);
    while (targetTotalHealth > 0) {
        // The upper bound is excluded; low itself when the band is a single level.
        int index = engine::Random::Range(low, high);
        const Toys& toy = list[static_cast<size_t>(index)];
        if (toy.health > targetTotalHealth) {
            break;
        }
        if (toy.health <= 0) {
            // It would never use up the budget.
            engine::Log::Error("PlayerController: catalogue entry " + std::to_string(index) +
                               " has no health; the band stops");
            break;
        }
        GridBox* cell = nullptr;
        // A boss goes to the middle cell, others to an empty one. Without a grid the cell stays
        // null and Spawn places nothing, but the budget still shrinks and the loop ends.
        if (GridController* grid = army.AiGrid.Get()) {
            cell = boss ? grid->GetMiddleBox() : grid->GetEmptyBox();
        }
        Spawn(toy, index, cell, PlayerType::AI, false);
        // Spent even when no cell was free, so a full grid still ends the band.
        targetTotalHealth -= toy.health;
    }
}

}  // namespace battle
