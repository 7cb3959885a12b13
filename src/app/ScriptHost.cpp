/*
 * Plays one script file from parsing to exit code. The script is parsed first, then the content
 * and ad settings load, a window opens if the mode is Game, and the commands run through a
 * ScriptSession while a Profiler closes the frames. A failure before the commands start ends the
 * run at once. Later failures are printed and turn only a clean result into 1, so a script's own
 * failure code survives. The window and the profiler are created before the session because its
 * after-frame callback uses both, and the last reports read them after the session has gone.
 */
#include "app/ScriptHost.h"

#include <cstdio>
#include <iostream>

#include "app/ProcessMemory.h"
#include "app/Profiler.h"
#include "app/SceneCounts.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/StatsReport.h"
#include "content/GameContent.h"
#include "content/TestAdSettingsLoader.h"
#include "engine/PrefStore.h"
#include "engine/Printable.h"
#include "platform/HttpClient.h"

namespace app {

// The default save path is used only when no path was given and the caller asks for it. Run passes
// false, so a script without a path gets an empty one instead of the player's usual save. A
// missing seed becomes 0.
GameSession::Settings ScriptHost::SettingsFrom(const Options& options, bool defaultSave) {
    GameSession::Settings s;
    s.prefsPath = options.prefsPath.empty() && defaultSave ? engine::PrefStore::DefaultPath()
                                                           : options.prefsPath;
    s.analyticsPath = options.analyticsPath;
    s.seed = options.seed.value_or(0);
    return s;
}

engine::Result<std::shared_ptr<content::GameContent>> ScriptHost::LoadContent(
    const std::string& dataDir) {
    auto content = content::GameContent::Load(dataDir);
    if (!content) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", content.ErrorMessage().c_str());
    }
    // The failed result goes back after its error is printed, so callers only test it and must not
    // print it again.
    return content;
}

engine::Result<platform::TestAdSettings> ScriptHost::LoadAdSettings(const std::string& dataDir) {
    auto settings = content::TestAdSettingsLoader::LoadFile(dataDir);
    if (!settings) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", settings.ErrorMessage().c_str());
    }
    return settings;
}

bool ScriptHost::OpenTrace(Profiler& profiler, const Options& options) {
    // No trace path counts as success, so false means that a requested trace could not be opened.
    if (options.tracePath.empty()) {
        return true;
    }
    if (engine::Status s = profiler.OpenTrace(options.tracePath); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return false;
    }
    return true;
}

void ScriptHost::PrintStats(const Profiler& profiler, engine::World& world,
                            std::optional<uint64_t> drawCalls) {
    std::fputs(StatsReport::Format(profiler.Frames(), SceneCounts::Of(world), ProcessMemory::Now(),
                                   drawCalls)
                   .c_str(),
               stderr);
}

bool ScriptHost::FinishTrace(Profiler& profiler) {
    if (engine::Status s = profiler.Finish(); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return false;
    }
    return true;
}

int ScriptHost::Run(const Options& options, const std::string& dataDir, const Desktop& desktop) {
    const bool inWindow = options.mode == Options::Mode::Game;
    // Parsing comes before any loading, so a typo ends the run with BadCommand before a window can
    // open.
    auto commands = ScriptParser::ParseFile(options.scriptFile);
    if (!commands) {
        std::fprintf(stderr, "toyfront: %s: %s\n",
                     engine::Printable(options.scriptFile, 256).c_str(),
                     commands.ErrorMessage().c_str());
        return ScriptRunner::BadCommand;
    }
    auto content = LoadContent(dataDir);
    if (!content) {
        return 1;
    }
    auto adSettings = LoadAdSettings(dataDir);
    if (!adSettings) {
        return 1;
    }
    std::unique_ptr<ScriptWindow> window;
    if (inWindow) {
        // An empty std::function throws when called, so a program that left openWindow unset is
        // turned away here.
        if (!desktop.openWindow) {
            std::fprintf(stderr, "toyfront: this program has no window\n");
            return 1;
        }
        auto opened = desktop.openWindow();
        if (!opened) {
            return 1;
        }
        window = std::move(*opened);
    }
    Profiler profiler(options.stats);
    if (!OpenTrace(profiler, options)) {
        return 1;
    }
    int rc = ScriptRunner::Done;
    {
        // The network stays scripted even then: a local test server needs no outside route.
        std::unique_ptr<platform::HttpClient> http;
        GameSession::Settings settings = SettingsFrom(options, false);
        settings.showToasts = inWindow;
        if (options.realHttp) {
            if (!desktop.realHttp) {
                std::fprintf(stderr, "toyfront: this program has no network client\n");
                return 1;
            }
            // The session gets only a raw pointer to this client. Declaring http ahead of the
            // session makes it outlive the session, since locals are destroyed in reverse order.
            http = desktop.realHttp();
            settings.httpClient = http.get();
        }
        ScriptSession run(*content, settings, std::cout, std::cerr);
        GameSession& session = run.Session();
        session.Ads().SetPrivacyPolicyUrl(adSettings->privacyPolicyUrl);
        if (window) {
            window->Prepare(run);
        }
        // The lambda captures window, session and profiler by reference, so all three must live as
        // long as the runner may step frames. Presenting comes before EndFrame, so drawing falls
        // inside the frame being closed.
        run.Runner().SetAfterFrame([&] {
            if (window) {
                window->PresentFrame(session.World());
            }
            profiler.EndFrame();
        });
        // The second argument is only the default first scene: a start command in the script
        // overrides it.
        rc = run.Run(*commands, inWindow || options.fromSplash);
        if (rc != ScriptRunner::Done) {
            std::cerr << "toyfront: " << engine::Printable(options.scriptFile, 256) << " stopped\n";
        }
        if (options.stats) {
            // Statistics and the screenshot need the session's world, so both are taken before
            // this block ends.
            PrintStats(profiler, session.World(),
                       window ? std::optional<uint64_t>(window->LastDrawCalls()) : std::nullopt);
        }
        if (window && !options.screenshotPath.empty()) {
            if (engine::Status s = window->SaveScreenshot(session.World(), options.screenshotPath);
                !s) {
                std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
                // Only Done becomes 1 here; a failed expect keeps its own code even if the
                // screenshot fails too.
                rc = rc == ScriptRunner::Done ? 1 : rc;
            }
        }
    }
    if (window && options.frameStats) {
        std::printf("%s\n", window->StatsSummary().c_str());
    }
    if (window && !options.frameTimesPath.empty()) {
        if (engine::Status s = window->WriteFrameTimes(options.frameTimesPath); !s) {
            std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
            rc = rc == ScriptRunner::Done ? 1 : rc;
        }
    }
    if (!FinishTrace(profiler)) {
        rc = rc == ScriptRunner::Done ? 1 : rc;
    }
    return rc;
}

}  // namespace app
