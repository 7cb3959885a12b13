#pragma once

#include <cstdint>
#include <string>

#include "engine/PerWorld.h"

namespace core {

// The persisted values of the game and the few level-scoped counters kept in memory, all of
// the current world: a new world starts with fresh counters and reads the store again.
class GameData {
public:
    // Coins earned by hits on enemy units during the current level.
    static inline engine::PerWorld<int32_t> CoinsCollected{0};
    // Catalogue level of the units bought in the current level.
    static inline engine::PerWorld<int32_t> SpawnLevel{0};
    static inline engine::PerWorld<bool> IsLvlComplete{false};

    // The balance of the world's Wallet, read from the store at most once per world; never
    // negative.
    static int32_t Coins();
    static void SetCoins(int32_t value);
    // The balance as the game sees it, without filling the cache (for state dumps).
    static int32_t PeekCoins();

    static int32_t LevelNo();
    static void SetLevelNo(int32_t value);
    static int32_t VisibleLevelId();
    static void SetVisibleLevelId(int32_t value);
    // The earnings of a won level until the reward panel pays them ("UnpaidReward"); 0 when
    // nothing is owed. A game that ends before the panel pays finds them here at its next
    // start.
    static int32_t UnpaidReward();
    static void SetUnpaidReward(int32_t value);
    static int32_t Tutorial();
    static void SetTutorial(int32_t value);
    static int32_t HighestSpawnedAvailable();
    static void SetHighestSpawnedAvailable(int32_t value);
    static int32_t Vibration();
    static void SetVibration(int32_t value);
    static int32_t SoundVolume();
    static void SetSoundVolume(int32_t value);
    static int32_t RemoveAds();
    // The battle's speed the player chose: 1 or 2.
    static int32_t BattleSpeed();
    static void SetBattleSpeed(int32_t value);

    // Short display form of a number: 15000 is "15K", 22500 "22.5K", 750 "750". Always a
    // point as decimal separator, whatever the machine's locale.
    static std::string Sortrn(float value);
};

}  // namespace core
