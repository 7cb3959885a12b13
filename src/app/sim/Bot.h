#pragma once

#include <string>
#include <vector>

#include "app/ScriptCommand.h"
#include "app/sim/BotView.h"

namespace sim {

// A reference player for the balance simulator. It sees the game through a BotView and
// answers with script commands (taps, drags, waits, the outcome of the next rewarded ads),
// which the script runner carries out through the game's own input path, as a player's
// finger would. A bot never writes game state.
//
// To add one: derive from Bot (or from GreedyBot and override its policy), give it a name,
// and list it in BotCatalogue.
class Bot {
public:
    virtual ~Bot() = default;

    virtual std::string Name() const = 0;
    // Commands before the game starts (the ad outcomes it plays with); none by default.
    virtual std::vector<app::ScriptCommand> Setup() const { return {}; }
    // The next command for the game as the view shows it. Called again after each one; a bot
    // that has nothing to do waits.
    virtual app::ScriptCommand Next(const BotView& view) = 0;

protected:
    static app::ScriptCommand Tap(const std::string& button);
    static app::ScriptCommand Drag(const std::string& from, const std::string& to);
    static app::ScriptCommand Wait(double seconds);
    static app::ScriptCommand RewardedAds(const char* outcome);
};

}  // namespace sim
