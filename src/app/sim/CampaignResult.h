#pragma once

#include <string>
#include <vector>

#include "app/sim/BattleRecord.h"

namespace sim {

// How one simulated campaign went: its battles in order and how it ended.
struct CampaignResult {
    enum class End {
        Finished,  // won the last level asked for
        Stuck,     // lost one level too many times in a row
        Stalled,   // an attempt ran past its game-time bound (a battle that never ends, say)
    };

    std::vector<BattleRecord> battles;
    End end = End::Finished;
    // The last level won, 0 for none.
    int lastWon = 0;
    double gameSeconds = 0;
    long long frames = 0;

    static const char* EndName(End end);
};

}  // namespace sim
