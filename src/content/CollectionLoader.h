#pragma once

#include <string>
#include <vector>

#include "engine/data/DataNode.h"
#include "content/UnitCatalogueData.h"
#include "engine/Result.h"
#include "ui/ItemData.h"

namespace content {

// Reads the collection file: one record per character of each family ("melee", "projectile",
// in unit level order) and the combined list ("all") that the combined view shows.
class CollectionLoader {
public:
    struct Collection {
        std::vector<ui::ItemData> melee;
        std::vector<ui::ItemData> projectile;
        std::vector<ui::ItemData> all;
    };

    static constexpr const char* FileName = "collection.json";

    // Checks every record, that the families match the unit catalogue (one record per level,
    // identity k and 10 + k) and that "all" is the families interleaved.
    static Collection Load(const engine::DataNode& root, const UnitCatalogueData& units);
    // Rewrites "all" in dataDir's collection file from its two families, keeping every other
    // value; returns the length of the new list.
    static engine::Result<size_t> PopulateCollectionData(const std::string& dataDir);

private:
    static std::vector<ui::ItemData> LoadList(const engine::DataNode& root, const std::string& key);
};

}  // namespace content
