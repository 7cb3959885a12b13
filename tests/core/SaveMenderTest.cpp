/*
 * Checks how damaged save values are repaired: Mend looks through a PrefStore, replaces values
 * outside their range, logs one warning for each and returns a list of what it mended. Keys it
 * does not judge keep their value, however odd. The second argument gives the number of melee
 * levels and then of projectile levels, which bound the unit level a grid cell may hold.
 */
#include "core/SaveMender.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace core {
namespace {

size_t WarningsAbout(const engine::LogCapture& log, const std::string& key) {
    size_t n = 0;
    for (const engine::LogEntry& e : log.Entries()) {
        // Adds 1 when both conditions hold. The message must begin with the key followed by " held
        // ", so a search for Grid_P_1 does not also count a warning about Grid_P_10.
        n += e.level == engine::LogLevel::Warning &&
             e.message.rfind("save: " + key + " held ", 0) == 0;
    }
    return n;
}

TEST(SaveMender, OutOfRangeValuesAreMendedOnceEachAndTheRestIsKept) {
    struct Case {
        std::string key;
        int32_t stored;
        std::optional<int32_t> mended;  // nullopt: kept
    };
    // The replacement depends on the key and is not always the nearest allowed value. With six
    // levels the highest index is 5: SpawnLevel 99 comes down to 5, but a grid cell holding 6
    // becomes -1, a value that is itself accepted. Likewise Tutorial goes to 1 from either side,
    // and SoundVolume 5 goes to 0.
    const Case cases[] = {
        {"Coins", -500, 0},
        {"Coins", INT32_MIN, 0},
        {"Coins", 0, std::nullopt},
        {"Coins", INT32_MAX, std::nullopt},
        {"LevelNo", -3, 0},
        {"VisibleLevelId", -3, 0},
        {"VisibleLevelId", 250, std::nullopt},  // past the list: the level flow wraps it
        {"KeyVal", -1, 0},
        {"UnpaidReward", -30000, 0},  // nothing is owed rather than a debt
        {"UnpaidReward", 30000, std::nullopt},
        {"Tutorial", 7, 1},
        {"Tutorial", -1, 1},
        {"Tutorial", 0, std::nullopt},
        {"Vibration", 2, 0},
        {"Vibration", 0, std::nullopt},
        {"SoundVolume", 5, 0},
        {"SoundVolume", -1, 0},
        {"SoundVolume", 1, std::nullopt},
        {"BattleSpeed", 0, 1},
        {"BattleSpeed", 4, 1},
        {"BattleSpeed", 2, std::nullopt},
        {"SpawnLevel", -4, 0},
        {"SpawnLevel", 99, 5},
        {"SpawnLevel", 5, std::nullopt},
        {"Grid_P_0", 6, -1},  // melee, six levels
        {"Grid_P_0", -2, -1},
        {"Grid_P_0", 5, std::nullopt},
        {"Grid_P_0", -1, std::nullopt},
        {"GridHasProjectile_P_0", 3, 0},
        {"GridHasProjectile_P_0", 1, std::nullopt},
        {"FailCount2", -9, std::nullopt},  // read by nothing
        {"RemoveAds", 7, std::nullopt},    // the ad service's key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " = " + std::to_string(c.stored));
        // Each case has a store with just its own key, so the counts below cannot include repairs
        // to other values.
        engine::PrefStore prefs;
        prefs.WriteThrough(c.key, c.stored);
        engine::LogCapture log;
        const std::vector<std::string> mended = SaveMender::Mend(prefs, {6, 6});
        EXPECT_EQ(prefs.GetInt(c.key), c.mended.value_or(c.stored));
        EXPECT_EQ(mended.size(), c.mended ? 1u : 0u);
        EXPECT_EQ(WarningsAbout(log, c.key), c.mended ? 1u : 0u);
        if (c.mended) {
            EXPECT_TRUE(log.Contains("held " + std::to_string(c.stored) + ", mended to " +
                                     std::to_string(*c.mended)));
        }
        // Mended values are written, so the next start finds nothing to say.
        const size_t lines = log.Entries().size();
        // A repaired value must itself pass the check. If a replacement were out of range, each
        // start would mend it and warn again.
        EXPECT_TRUE(SaveMender::Mend(prefs, {6, 6}).empty());
        EXPECT_EQ(log.Entries().size(), lines);
    }
}

// The level limit of a cell comes from the projectile flag with the same number. With four melee
// and two projectile levels, level 3 is valid in cell 2 but too high in cell 1. Cell 3 has a flag
// of 2, which is mended to 0, and its level is kept because it is judged as melee.
TEST(SaveMender, ACellIsCheckedAgainstItsOwnFamily) {
    engine::PrefStore prefs;
    prefs.WriteThrough("Grid_P_1", 3);
    prefs.WriteThrough("GridHasProjectile_P_1", 1);  // projectile: two levels only
    prefs.WriteThrough("Grid_P_2", 3);
    prefs.WriteThrough("GridHasProjectile_P_2", 0);  // melee: four levels
    prefs.WriteThrough("Grid_P_3", 3);
    prefs.WriteThrough("GridHasProjectile_P_3", 2);  // read as melee
    engine::LogCapture log;
    SaveMender::Mend(prefs, {4, 2});
    EXPECT_EQ(prefs.GetInt("Grid_P_1"), -1);
    EXPECT_EQ(prefs.GetInt("Grid_P_2"), 3);
    EXPECT_EQ(prefs.GetInt("Grid_P_3"), 3);
    EXPECT_EQ(prefs.GetInt("GridHasProjectile_P_3"), 0);
}

}  // namespace
}  // namespace core
