#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/ScriptWindow.h"
#include "engine/Result.h"
#include "platform/TestAdSettings.h"

namespace content {
class GameContent;
}
namespace engine {
class World;
}
namespace platform {
class HttpClient;
}

namespace app {

class Profiler;

// Plays a script file headless, or in a window the desktop program opens: the same runner, the
// same 1/60 s frames, the scripted ad service, so both runs play alike.
class ScriptHost {
public:
    // What the desktop program adds to a run; the headless program leaves both empty.
    struct Desktop {
        // Opens the window once the data has loaded; prints its own error.
        std::function<engine::Result<std::unique_ptr<ScriptWindow>>()> openWindow;
        // The client of --http real.
        std::function<std::unique_ptr<platform::HttpClient>()> realHttp;
    };

    static int Run(const Options& options, const std::string& dataDir, const Desktop& desktop);

    // Shared with the window's game.
    static GameSession::Settings SettingsFrom(const Options& options, bool defaultSave);
    // Prints its own error.
    static engine::Result<std::shared_ptr<content::GameContent>> LoadContent(
        const std::string& dataDir);
    // Prints its own error.
    static engine::Result<platform::TestAdSettings> LoadAdSettings(const std::string& dataDir);
    // The trace and statistics options.
    static bool OpenTrace(Profiler& profiler, const Options& options);
    static bool FinishTrace(Profiler& profiler);
    // On standard error, so that a script's standard output stays its dumps.
    static void PrintStats(const Profiler& profiler, engine::World& world,
                           std::optional<uint64_t> drawCalls);
};

}  // namespace app
