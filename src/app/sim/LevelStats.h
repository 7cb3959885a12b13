#pragma once

#include <string>
#include <vector>

#include "app/sim/CampaignResult.h"

namespace sim {

// The figures of one level over the campaigns of one bot: a row of levels.csv.
struct LevelStats {
    std::string bot;
    int level = 0;
    bool boss = false;        // the record first played there was a boss level
    int reached = 0;          // campaigns that played the level
    int won = 0;              // campaigns that won it
    int wonWithin5 = 0;       // campaigns that won it in at most five attempts
    double attemptsMean = 0;  // battles until the level was won (or given up)
    int attemptsP90 = 0;      // nearest rank
    int attemptsMax = 0;
    double firstTryWinRate = 0;
    double battleSeconds = 0;   // mean over every battle played there
    double coinsBefore = 0;     // mean, when the level first opened
    double coinsAfter = 0;      // mean, when its last attempt closed
    double earnings = 0;        // mean of what the won level paid
    double playerStrength = 0;  // means at the first attempt
    double enemyStrength = 0;

    // The share of the campaigns that reached the level and won it within five attempts.
    double Within5Rate() const {
        return reached > 0 ? static_cast<double>(wonWithin5) / reached : 0;
    }

    // A row for each level from first to last, in order; a level no campaign reached has
    // reached 0 and zero figures.
    static std::vector<LevelStats> Of(const std::string& bot,
                                      const std::vector<CampaignResult>& campaigns, int first,
                                      int last);
};

}  // namespace sim
