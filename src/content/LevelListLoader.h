#pragma once

#include <vector>

#include "engine/data/DataNode.h"
#include "core/LevelProperties.h"

namespace content {

// Reads the level list ("levels": one record per level, in play order) and checks it.
class LevelListLoader {
public:
    static std::vector<core::LevelProperties> Load(const engine::DataNode& root);
    static core::LevelsData LoadBand(const engine::DataNode& band);
};

}  // namespace content
