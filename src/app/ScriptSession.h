#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "app/GameSession.h"
#include "app/ScriptCommand.h"
#include "app/ScriptRunner.h"
#include "engine/Log.h"

namespace app {

// One run of a script as `toyfront script` plays it: the log captured for the dump (and still
// shown on standard error), a game session, the run's own calendar and the runner. Everything
// it sets up belongs to its world and its thread, so runs on two threads do not meet.
class ScriptSession {
public:
    ScriptSession(std::shared_ptr<const content::GameContent> content,
                  const GameSession::Settings& settings, std::ostream& out, std::ostream& err);
    ScriptSession(const ScriptSession&) = delete;

    // The runner's exit code.
    int Run(const std::vector<ScriptCommand>& commands, bool fromSplash) {
        return m_runner.Run(commands, fromSplash);
    }

    GameSession& Session() { return m_session; }
    // The calendar of script runs, for the current world: a fixed date that moves with the
    // game's real time, so the exit-time keys a run saves repeat from run to run. A recorded
    // window play uses it too, so that its replay meets the same dates.
    static void UseScriptCalendar();
    ScriptRunner& Runner() { return m_runner; }

private:
    engine::LogCapture m_log{true};
    GameSession m_session;
    ScriptRunner m_runner;
};

}  // namespace app
