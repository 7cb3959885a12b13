/*
 * Ties a game session to the runner that plays scripts on it and installs the calendar script runs
 * use, which reads the current world's clock at each call.
 */
#include "app/ScriptSession.h"

#include <ctime>

#include "core/LocalClock.h"
#include "engine/World.h"

namespace app {

ScriptSession::ScriptSession(std::shared_ptr<const content::GameContent> content,
                             const GameSession::Settings& settings, std::ostream& out,
                             std::ostream& err)
    : m_session(std::move(content), settings), m_runner(m_session, out, err) {
    UseScriptCalendar();
}

void ScriptSession::UseScriptCalendar() {
    core::LocalClock::SetSource([] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_hour = 12;
        engine::World* w = engine::World::TryCurrent();
        // Without a current world the time stays at noon; 3725 seconds give 13:02:05.
        long long seconds = w ? static_cast<long long>(w->GetClock().UnscaledTime()) : 0;
        t.tm_min = static_cast<int>(seconds / 60 % 60);
        // Wraps after twelve hours, so the date never changes.
        t.tm_hour += static_cast<int>(seconds / 3600 % 12);
        t.tm_sec = static_cast<int>(seconds % 60);
        return t;
    });
}

}  // namespace app
