#pragma once

#include "app/sim/GreedyBot.h"

namespace sim {

// Plays as the greedy bot but keeps a reserve of one price: it buys a unit only when the
// coins left afterwards would buy it again. An empty army still gets the unit it needs to
// fight.
class CautiousBot : public GreedyBot {
public:
    std::string Name() const override { return "cautious"; }

protected:
    bool Buys(long long coins, long long price, const BotView& view) const override {
        return coins >= 2 * price || (coins >= price && BotView::Strength(view.playerCells) == 0);
    }
};

}  // namespace sim
