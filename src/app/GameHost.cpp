#include "app/GameHost.h"

#include <cstdio>
#include <iostream>

#include "app/DesktopHost.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "content/TestAdSettingsLoader.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Printable.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "platform/TestAdNetwork.h"
#include "render/SdlMixerBackend.h"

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

engine::Result<std::unique_ptr<DesktopHost>> OpenWindow(const Options& options) {
    auto host = DesktopHost::Open(options, content::GameContent::DefaultDataDir());
    if (!host) {
        std::fprintf(stderr, "toyfront: %s\n", host.ErrorMessage().c_str());
    }
    return host;
}

// A script headless, or in the window (options.mode Game with a script file): the same
// runner, the same 1/60 s frames, the scripted ad service, so both runs play alike.
int RunScript(const Options& options) {
    const bool inWindow = options.mode == Options::Mode::Game;
    auto commands = ScriptParser::ParseFile(options.scriptFile);
    if (!commands) {
        std::fprintf(stderr, "toyfront: %s: %s\n",
                     engine::Printable(options.scriptFile, 256).c_str(),
                     commands.ErrorMessage().c_str());
        return ScriptRunner::BadCommand;
    }
    auto content = LoadContent();
    if (!content) {
        return 1;
    }
    std::unique_ptr<DesktopHost> window;
    if (inWindow) {
        auto opened = OpenWindow(options);
        if (!opened) {
            return 1;
        }
        window = std::move(*opened);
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
    int rc = ScriptRunner::Done;
    {
        GameSession session(*content, SettingsFrom(options, false));
        ScriptRunner runner(session, std::cout, std::cerr);
        if (window) {
            runner.SetAfterFrame([&] { window->PresentScriptFrame(session.World()); });
        }
        rc = runner.Run(*commands, inWindow || options.fromSplash);
        if (rc != ScriptRunner::Done) {
            std::cerr << "toyfront: " << engine::Printable(options.scriptFile, 256) << " stopped\n";
        }
        if (window && !options.screenshotPath.empty()) {
            if (engine::Status s = window->SaveScreenshot(session.World(), options.screenshotPath);
                !s) {
                std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
                rc = rc == ScriptRunner::Done ? 1 : rc;
            }
        }
    }
    if (window && options.frameStats) {
        std::printf("%s\n", window->Stats().Summary().c_str());
    }
    return rc;
}

int RunWindowGame(const Options& options) {
    auto content = LoadContent();
    if (!content) {
        return 1;
    }
    auto window = OpenWindow(options);
    if (!window) {
        return 1;
    }
    auto adSettings =
        content::TestAdSettingsLoader::LoadFile(content::GameContent::DefaultDataDir());
    if (!adSettings) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", adSettings.ErrorMessage().c_str());
        return 1;
    }
    // The window's game hears its sounds and sees test ads; scripts keep the recorder and the
    // scripted service, so that they repeat.
    platform::TestAdNetwork ads(*adSettings);
    GameSession::Settings settings = SettingsFrom(options, true);
    settings.adService = &ads;
    settings.audioBackend = []() -> std::unique_ptr<engine::AudioBackend> {
        auto mixer = render::SdlMixerBackend::Open();
        if (!mixer) {
            std::fprintf(stderr, "toyfront: no audio device (%s); playing silent\n",
                         mixer.ErrorMessage().c_str());
            return std::make_unique<engine::RecordingAudioBackend>();
        }
        return std::move(*mixer);
    };
    int rc = 0;
    {
        GameSession session(*content, settings);
        session.Start(true);
        rc = (*window)->Play(session);
    }
    if (options.frameStats) {
        std::printf("%s\n", (*window)->Stats().Summary().c_str());
    }
    return rc;
}
}  // namespace

int RunGame(const Options& options) {
    if (options.mode == Options::Mode::Script || !options.scriptFile.empty()) {
        return RunScript(options);
    }
    return RunWindowGame(options);
}

}  // namespace app
