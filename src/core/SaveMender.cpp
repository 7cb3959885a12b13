#include "core/SaveMender.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/Log.h"
#include "engine/Printable.h"

namespace core {

namespace {

// The grid cells' keys: "Grid_" + cell name holds a level, "GridHasProjectile_" + cell name
// the family.
constexpr std::string_view CellLevelPrefix = "Grid_";
constexpr std::string_view CellFamilyPrefix = "GridHasProjectile_";

struct Rule {
    const char* key;
    int32_t min;
    int32_t max;
    int32_t mended;  // the value written when the stored one is out of [min, max]
};

// Counters never go below 0. The tutorial flag is tested for "not 0" everywhere, so another
// value mends to 1; the settings panel shows the sound and vibration flags on only at 1, so
// another value mends to 0, as the player saw it. The battle runs at x1 or x2; another speed
// mends to x1.
constexpr Rule Rules[] = {
    {"Coins", 0, INT32_MAX, 0},
    {"LevelNo", 0, INT32_MAX, 0},
    {"VisibleLevelId", 0, INT32_MAX, 0},
    {"KeyVal", 0, INT32_MAX, 0},
    {"Tutorial", 0, 1, 1},
    {"Vibration", 0, 1, 0},
    {"SoundVolume", 0, 1, 0},
    {"UnpaidReward", 0, INT32_MAX, 0},
    {"BattleSpeed", 1, 2, 1},
};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::vector<std::string> SaveMender::Mend(engine::PrefStore& prefs, const Limits& limits) {
    std::vector<std::string> mended;
    auto mend = [&](const std::string& key, int32_t found, int32_t value) {
        engine::Log::Warning("save: " + engine::Printable(key) + " held " + std::to_string(found) +
                             ", mended to " + std::to_string(value));
        prefs.SetInt(key, value);
        mended.push_back(key);
    };
    const std::vector<std::pair<std::string, int32_t>> all = prefs.All();
    auto stored = [&](std::string_view key) -> const int32_t* {
        auto it =
            std::lower_bound(all.begin(), all.end(), key,
                             [](const auto& entry, std::string_view k) { return entry.first < k; });
        return it != all.end() && it->first == key ? &it->second : nullptr;
    };
    for (const Rule& rule : Rules) {
        if (const int32_t* value = stored(rule.key);
            value && (*value < rule.min || *value > rule.max)) {
            mend(rule.key, *value, rule.mended);
        }
    }
    const int highestLevel = std::max(limits.meleeLevels, limits.projectileLevels) - 1;
    if (const int32_t* value = stored("SpawnLevel");
        value && (*value < 0 || *value > highestLevel)) {
        mend("SpawnLevel", *value, std::clamp(*value, 0, std::max(highestLevel, 0)));
    }
    for (const auto& [key, value] : all) {
        if (StartsWith(key, CellFamilyPrefix)) {
            if (value != 0 && value != 1) {
                mend(key, value, 0);  // read as melee
            }
        } else if (StartsWith(key, CellLevelPrefix)) {
            // A unit of a level the catalogue does not have cannot be restored: the cell is empty.
            const std::string family =
                std::string(CellFamilyPrefix) + key.substr(CellLevelPrefix.size());
            const int32_t* projectile = stored(family);
            const int levels =
                projectile && *projectile == 1 ? limits.projectileLevels : limits.meleeLevels;
            if (value != -1 && (value < 0 || value >= levels)) {
                mend(key, value, -1);
            }
        }
    }
    return mended;
}

}  // namespace core
