#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/sim/Bot.h"

namespace sim {

// Plays as a player who spends everything: each level it merges every equal pair, buys all
// it can afford (the cheaper family first, melee on a tie) while a cell is free, then fights.
// It declines the new unlock panel and takes the reward plainly, never watching an ad. The
// first run's tutorial is followed step by step. Subclasses change the policy through the
// virtual hooks.
class GreedyBot : public Bot {
public:
    std::string Name() const override { return "greedy"; }
    std::vector<app::ScriptCommand> Setup() const override;
    app::ScriptCommand Next(const BotView& view) override;

protected:
    // Whether to pay `price` out of `coins` for one more unit.
    virtual bool Buys(long long coins, long long price, const BotView& view) const;
    // Whether to take the rewarded videos the game offers: free units when a price is out of
    // reach, the evolution of a new character, the reward multiplier.
    virtual bool WatchesAds() const { return false; }

private:
    app::ScriptCommand Prepare(const BotView& view);
    app::ScriptCommand Tutorial(const BotView& view);
    app::ScriptCommand Reward(const BotView& view);
    // Taps a button that plays a rewarded video, and waits for it the next time.
    app::ScriptCommand Video(const std::string& button);
    // Two cells holding equal units that can still merge (the later onto the earlier).
    static std::optional<std::pair<std::string, std::string>> EqualPair(const BotView& view);

    // Each result screen is answered once: a tap that brought no payment is not repeated.
    bool m_videoTapped = false;
    bool m_restartTapped = false;
    bool m_watching = false;
};

}  // namespace sim
