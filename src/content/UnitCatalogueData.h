#pragma once

#include <map>
#include <string>
#include <vector>

#include "content/UnitRecipe.h"
#include "core/LevelProperties.h"
#include "engine/data/DataNode.h"

namespace content {

// The unit catalogue file, read and checked: the melee, projectile and boss lists.
struct UnitCatalogueData {
    static constexpr int MaxMeleeLevels = 10;
    // The weapon names a recipe's "weapon" may hold.
    static constexpr const char* WeaponNames[] = {"blade", "hammer", "bulldozer", "roundBlade",
                                                  "fire"};

    std::vector<UnitRecipe> melee;
    std::vector<UnitRecipe> projectile;
    std::vector<UnitRecipe> bosses;
    std::string playerTexture;
    std::string aiTexture;
    std::string enemyHealthBar;
    std::string playerHealthBar;
    // The tallest part of each model kind at scale 1, both stages and weapons included.
    std::map<std::string, float> modelTops;

    static UnitCatalogueData Load(const engine::DataNode& root);
    // Every level must field at least one enemy unit, or its battle could never end.
    void CheckLevels(const std::vector<core::LevelProperties>& levels,
                     const engine::DataNode& levelsRoot) const;
};

}  // namespace content
