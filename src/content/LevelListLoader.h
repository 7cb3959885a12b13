#pragma once

#include <vector>

#include "content/DataNode.h"
#include "core/LevelProperties.h"

namespace content {

// Reads the level list ("levels": one record per level, in play order) and checks it.
class LevelListLoader {
public:
    static std::vector<core::LevelProperties> Load(const DataNode& root);
    static core::LevelsData LoadBand(const DataNode& band);
};

}  // namespace content
