#pragma once

#include <cstdint>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ScriptCommand.h"

namespace app {

class GameSession;

// Plays the game as a careless player would: each step picks at random one of the things
// the screen offers (buy, merge, fight, claim or decline, rate, restart, close a panel) or waits.
// It reads only the state dump and answers with script commands, so that it plays through
// the same runner as scripts do. Seeded: the same seed on the same game plays alike.
class RandomPlayer {
public:
    explicit RandomPlayer(uint64_t seed) : m_rng(seed) {}

    // The next command for the game as it is now.
    ScriptCommand Next(GameSession& session);
    // The same, from the sections of a dump Next reads ("screens", "grid", "buttons",
    // "battle", "newUnlock", "collection", "reward", "settings", "rating").
    ScriptCommand NextFor(const nlohmann::json& state);

private:
    ScriptCommand Tap(const std::string& button);
    ScriptCommand Wait(double seconds);
    ScriptCommand Prepare(const nlohmann::json& state);
    bool Chance(int percent);

    std::mt19937_64 m_rng;
};

}  // namespace app
