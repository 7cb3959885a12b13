#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/ScriptCommand.h"
#include "engine/Vec2.h"

namespace app {

class GameSession;

// Plays a parsed script against a game session headless, one command after the other.
class ScriptRunner {
public:
    // Exit codes: 0 done, 1 an expectation failed, 2 a command could not be carried out.
    static constexpr int Done = 0;
    static constexpr int ExpectFailed = 1;
    static constexpr int BadCommand = 2;

    // The session keeps records from now on: the dump prints them.
    ScriptRunner(GameSession& session, std::ostream& out, std::ostream& err);

    // Starts the session before the first command that needs the game running.
    int Run(const std::vector<ScriptCommand>& commands, bool fromSplash);

    // Maps a pointer target (a cell name) to a screen point; features with named targets
    // register one (the player's grid is there from the start).
    using TargetResolver = std::function<std::optional<engine::Vec2>(const std::string&)>;
    void AddTargetResolver(TargetResolver resolver);

    // Runs after every frame the script steps; a window host draws and presents there.
    void SetAfterFrame(std::function<void()> afterFrame) { m_afterFrame = std::move(afterFrame); }
    // How `lowmemory` reaches the game; a window host sends it as the system's event. Without
    // one the warning goes to the world's Memory at once.
    void SetLowMemorySender(std::function<void()> send) { m_sendLowMemory = std::move(send); }

private:
    int Execute(const ScriptCommand& c);
    std::optional<engine::Vec2> Resolve(const std::string& target);
    int Fail(const ScriptCommand& c, const std::string& why);

    GameSession& m_session;
    std::ostream& m_out;
    std::ostream& m_err;
    std::function<void()> m_afterFrame;
    std::function<void()> m_sendLowMemory;
    std::vector<TargetResolver> m_resolvers;
};

}  // namespace app
