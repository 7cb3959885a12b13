#pragma once

#include <string>

namespace sim {

// One battle of a simulated campaign: a row of runs.csv.
struct BattleRecord {
    int campaign = 0;  // index of the campaign among those of its bot, from 0
    std::string bot;
    int level = 0;        // the level shown to the player, from 1
    int levelRecord = 0;  // the record of the level list played, from 1
    bool boss = false;
    int attempt = 1;  // of this level, from 1
    bool won = false;
    double battleSeconds = 0;   // game time from the battle button to the result screen
    long long coinsBefore = 0;  // when the level (this attempt) opened
    long long coinsAfter = 0;   // when the attempt's result screen closed, the reward paid
    long long collected = 0;    // the coins the hits earned in the battle
    long long earnings = 0;     // what the level paid: the reward, 0 for a lost battle
    int playerStrength = 0;     // the sum of the levels (from 1) of the player's units
    int enemyStrength = 0;
};

}  // namespace sim
