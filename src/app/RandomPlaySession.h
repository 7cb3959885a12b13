#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "app/RandomPlayer.h"
#include "app/ScriptRunner.h"

namespace app {

// A game session on a save, played by a RandomPlayer through the script runner: what the
// long-play tools (the soak, the save's crash test) share. The runner's output is dropped
// after every move, so that a long play holds no growing text.
class RandomPlaySession {
public:
    // The game's seed and the player's: the same pair on the same save plays alike.
    RandomPlaySession(std::shared_ptr<const content::GameContent> content,
                      const std::string& prefsPath, uint64_t seed, uint64_t playerSeed);
    RandomPlaySession(const RandomPlaySession&) = delete;

    GameSession& Session() { return m_session; }
    ScriptRunner& Runner() { return m_runner; }

    // Before the start: writes the save as an earlier run would have left it.
    void PrepareSave(const std::vector<std::pair<std::string, int32_t>>& values);
    // Starts the game in the gameplay scene.
    void Start();
    // One move of the player. A command the screen refuses (a button still locked) is only a
    // wasted move.
    void Step();

private:
    void DropOutput();

    GameSession m_session;
    std::ostringstream m_out;
    std::ostringstream m_err;
    ScriptRunner m_runner;
    RandomPlayer m_player;
};

}  // namespace app
