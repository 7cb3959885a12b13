#pragma once

#include <string>
#include <vector>

#include "engine/data/DataNode.h"
#include "content/UnitRecipe.h"
#include "core/LevelProperties.h"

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

    static UnitCatalogueData Load(const engine::DataNode& root);
    // Every level must field at least one enemy unit, or its battle could never end.
    void CheckLevels(const std::vector<core::LevelProperties>& levels,
                     const engine::DataNode& levelsRoot) const;
};

}  // namespace content
