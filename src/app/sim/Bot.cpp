/*
 * Builds the script commands bots answer with: each helper sets the kind and either the arguments
 * or the seconds, leaving the other fields at their defaults.
 */
#include "app/sim/Bot.h"

namespace sim {

using Kind = app::ScriptCommand::Kind;

app::ScriptCommand Bot::Tap(const std::string& button) {
    app::ScriptCommand c;
    c.kind = Kind::Tap;
    c.args = {button};
    return c;
}

app::ScriptCommand Bot::Drag(const std::string& from, const std::string& to) {
    app::ScriptCommand c;
    c.kind = Kind::Drag;
    c.args = {from, to};
    return c;
}

app::ScriptCommand Bot::Wait(double seconds) {
    app::ScriptCommand c;
    c.kind = Kind::Wait;
    c.seconds = seconds;
    return c;
}

// GreedyBot::Setup passes "earn" or "skip" as the outcome.
app::ScriptCommand Bot::RewardedAds(const char* outcome) {
    app::ScriptCommand c;
    c.kind = Kind::AdsRewarded;
    c.args = {"rewarded", outcome};
    return c;
}

}  // namespace sim
