/*
 * Reads the collection file's two unit families and checks them against the unit catalogue and the
 * combined list stored beside them. Load recomputes the interleaving of the families and fails if
 * the stored "all" differs. PopulateCollectionData brings "all" back in step: it reads the same
 * families through LoadList, interleaves them and writes the file again. A bad record throws
 * engine::DataError, which PopulateCollectionData turns into an error result while Load lets it
 * pass to its caller.
 */
#include "content/CollectionLoader.h"

#include <fstream>

#include "engine/data/DataError.h"
#include "ui/UI_UpgradePanel.h"

namespace content {

namespace {
// Writes the four keys that LoadList allows; a key added to one must be added to the other.
nlohmann::json ToJson(const ui::ItemData& d) {
    return {{"Icon", d.Icon}, {"Health", d.Health}, {"Damage", d.Damage}, {"ID", d.ID}};
}

// The count is checked before the records, then record k must carry ID firstId + k. With firstId
// 10, the third projectile record (k = 2) must have ID 12.
void CheckFamily(const engine::DataNode& root, const std::string& key,
                 const std::vector<ui::ItemData>& records, size_t levels, int firstId) {
    if (records.size() != levels) {
        root.Fail(key, "has " + std::to_string(records.size()) +
                           " records; the unit catalogue has " + std::to_string(levels) +
                           " levels");
    }
    for (size_t k = 0; k < records.size(); ++k) {
        int expected = firstId + static_cast<int>(k);
        if (records[k].ID != expected) {
            root.Fail(key, "record " + std::to_string(k) + " has ID " +
                               std::to_string(records[k].ID) + "; level " + std::to_string(k) +
                               " is character " + std::to_string(expected));
        }
    }
}
}  // namespace

std::vector<ui::ItemData> CollectionLoader::LoadList(const engine::DataNode& root,
                                                     const std::string& key) {
    std::vector<ui::ItemData> list;
    for (const engine::DataNode& n : root.Array(key)) {
        n.AllowOnly({"Icon", "Health", "Damage", "ID"});
        ui::ItemData d;
        d.Icon = n.String("Icon");
        if (d.Icon.empty()) {
            n.Fail("Icon", "must name a sprite");
        }
        d.Health = n.IntIn("Health", 0, 1000000000);
        d.Damage = n.IntIn("Damage", 0, 1000000000);
        d.ID = n.IntIn("ID", 0, 1000);
        list.push_back(std::move(d));
    }
    return list;
}

CollectionLoader::Collection CollectionLoader::Load(const engine::DataNode& root,
                                                    const UnitCatalogueData& units) {
    root.AllowOnly({"melee", "projectile", "all", "note"});
    Collection c;
    c.melee = LoadList(root, "melee");
    c.projectile = LoadList(root, "projectile");
    c.all = LoadList(root, "all");
    CheckFamily(root, "melee", c.melee, units.melee.size(), 0);
    CheckFamily(root, "projectile", c.projectile, units.projectile.size(), 10);
    if (c.all != ui::UI_UpgradePanel::Interleave(c.melee, c.projectile)) {
        root.Fail("all",
                  "is not melee and projectile interleaved; run `toyfront data "
                  "populate-collection`");
    }
    return c;
}

engine::Result<size_t> CollectionLoader::PopulateCollectionData(const std::string& dataDir) {
    const std::string path = dataDir + "/" + FileName;
    engine::Result<nlohmann::json> read = engine::DataNode::ReadFile(path);
    if (!read) {
        return engine::Error{read.ErrorMessage()};
    }
    nlohmann::json json = std::move(*read);
    std::vector<ui::ItemData> all;
    try {
        engine::DataNode root(FileName, json);
        std::vector<ui::ItemData> melee = LoadList(root, "melee");
        std::vector<ui::ItemData> projectile = LoadList(root, "projectile");
        // Load holds each family against its own number of levels; no catalogue is at hand here,
        // so the two lists are only compared with each other.
        if (melee.size() != projectile.size()) {
            root.Fail("the melee and projectile lists must have the same length");
        }
        all = ui::UI_UpgradePanel::Interleave(melee, projectile);
    } catch (const engine::DataError& e) {
        return engine::Error{e.what()};
    }
    nlohmann::json list = nlohmann::json::array();
    for (const ui::ItemData& d : all) {
        list.push_back(ToJson(d));
    }
    json["all"] = std::move(list);
    std::ofstream out(path, std::ios::trunc);
    out << json.dump(1) << "\n";
    // Closing flushes what is still buffered, so a flush that fails has set the stream's state
    // before the test below reads it.
    out.close();
    if (!out) {
        return engine::Error{path + ": could not be written"};
    }
    return all.size();
}

}  // namespace content
