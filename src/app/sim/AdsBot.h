#pragma once

#include "app/sim/GreedyBot.h"

namespace sim {

// Plays as the greedy bot and watches every rewarded video offered: a free unit whenever a
// price is out of reach (while a cell is free), the evolution of each new character, and the
// reward multiplier. Every video is watched to its end.
class AdsBot : public GreedyBot {
public:
    std::string Name() const override { return "ads"; }

protected:
    bool WatchesAds() const override { return true; }
};

}  // namespace sim
