#include "app/GameHost.h"

#include <cstdio>
#include <iostream>

#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"

namespace app {

namespace {
GameSession::Settings SettingsFrom(const Options& options, bool defaultSave) {
    GameSession::Settings s;
    s.prefsPath = options.prefsPath.empty() && defaultSave ? engine::PrefStore::DefaultPath()
                                                           : options.prefsPath;
    s.analyticsPath = options.analyticsPath;
    s.seed = options.seed.value_or(0);
    return s;
}

engine::Result<std::shared_ptr<content::GameContent>> LoadContent() {
    auto content = content::GameContent::Load(content::GameContent::DefaultDataDir());
    if (!content) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", content.ErrorMessage().c_str());
    }
    return content;
}

int RunScript(const Options& options) {
    auto commands = ScriptParser::ParseFile(options.scriptFile);
    if (!commands) {
        std::fprintf(stderr, "toyfront: %s: %s\n", options.scriptFile.c_str(),
                     commands.ErrorMessage().c_str());
        return ScriptRunner::BadCommand;
    }
    auto content = LoadContent();
    if (!content) {
        return 1;
    }
    // The log is captured for the dump and still shown on standard error.
    engine::LogCapture log(true);
    // A headless run keeps its own calendar, so that the exit-time keys it saves repeat from
    // run to run: it starts on a fixed date and moves with the game's real time.
    core::LocalClock::SetSource([] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 0;
        t.tm_mday = 1;
        t.tm_hour = 12;
        engine::World* w = engine::World::TryCurrent();
        long long seconds = w ? static_cast<long long>(w->GetClock().UnscaledTime()) : 0;
        t.tm_min = static_cast<int>(seconds / 60 % 60);
        t.tm_hour += static_cast<int>(seconds / 3600 % 12);
        t.tm_sec = static_cast<int>(seconds % 60);
        return t;
    });
    GameSession session(*content, SettingsFrom(options, false));
    ScriptRunner runner(session, std::cout, std::cerr);
    int rc = runner.Run(*commands, options.fromSplash);
    if (rc != ScriptRunner::Done) {
        std::cerr << "toyfront: " << options.scriptFile << " stopped\n";
    }
    return rc;
}
}  // namespace

int RunGame(const Options& options) {
    if (options.mode == Options::Mode::Script) {
        return RunScript(options);
    }
    auto content = LoadContent();
    if (!content) {
        return 1;
    }
    // Until the window host exists the game plays its first seconds headless and reports.
    GameSession session(*content, SettingsFrom(options, true));
    session.Start(true);
    engine::HeadlessHost host(session.World());
    host.AdvanceSeconds(2.0);
    std::printf(
        "Toyfront: level %d is ready (scene %s). The desktop window is not part of this "
        "build yet; play headless with: toyfront script FILE\n",
        core::GameData::VisibleLevelId() + 1, session.World().ActiveScene().Name().c_str());
    return 0;
}

}  // namespace app
