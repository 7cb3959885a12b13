#include "app/GameHost.h"

#include <cstdio>
#include <iostream>

#include "app/DesktopHost.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/StateDump.h"
#include "content/TestAdSettingsLoader.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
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
        std::fprintf(stderr, "toyfront: %s: %s\n", options.scriptFile.c_str(),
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
    int rc = ScriptRunner::Done;
    {
        ScriptSession run(*content, SettingsFrom(options, false), std::cout, std::cerr);
        GameSession& session = run.Session();
        if (window) {
            window->ApplyDisplay();
            run.Runner().SetAfterFrame([&] { window->PresentScriptFrame(session.World()); });
        }
        rc = run.Run(*commands, inWindow || options.fromSplash);
        if (rc != ScriptRunner::Done) {
            std::cerr << "toyfront: " << options.scriptFile << " stopped\n";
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
        (*window)->ApplyDisplay();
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
