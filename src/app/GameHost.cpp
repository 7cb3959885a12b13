#include "app/GameHost.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "app/DataLocator.h"
#include "app/DesktopHost.h"
#include "app/GameSession.h"
#include "app/ProcessMemory.h"
#include "app/Profiler.h"
#include "app/ReplayRecorder.h"
#include "app/SceneCounts.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/StateDump.h"
#include "app/StatsReport.h"
#include "app/Version.h"
#include "content/TestAdSettingsLoader.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Printable.h"
#include "engine/audio/AudioBackend.h"
#include "platform/CurlHttpClient.h"
#include "platform/NetworkReachability.h"
#include "platform/SdlDeviceInfo.h"
#include "platform/SdlUrlOpener.h"
#include "platform/TestAdNetwork.h"
#include "platform/TestReviewClient.h"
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

engine::Result<std::shared_ptr<content::GameContent>> LoadContent(const std::string& dataDir) {
    auto content = content::GameContent::Load(dataDir);
    if (!content) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", content.ErrorMessage().c_str());
    }
    return content;
}

engine::Result<std::unique_ptr<DesktopHost>> OpenWindow(const Options& options,
                                                        const std::string& dataDir) {
    auto host = DesktopHost::Open(options, dataDir);
    if (!host) {
        std::fprintf(stderr, "toyfront: %s\n", host.ErrorMessage().c_str());
    }
    return host;
}

bool OpenTrace(Profiler& profiler, const Options& options) {
    if (options.tracePath.empty()) {
        return true;
    }
    if (engine::Status s = profiler.OpenTrace(options.tracePath); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return false;
    }
    return true;
}

// On standard error, so that a script's standard output stays its dumps.
void PrintStats(const Profiler& profiler, engine::World& world, std::optional<uint64_t> drawCalls) {
    std::fputs(StatsReport::Format(profiler.Frames(), SceneCounts::Of(world), ProcessMemory::Now(),
                                   drawCalls)
                   .c_str(),
               stderr);
}

bool FinishTrace(Profiler& profiler) {
    if (engine::Status s = profiler.Finish(); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return false;
    }
    return true;
}

bool WriteFrameTimes(const FrameStats& stats, const Options& options) {
    if (options.frameTimesPath.empty()) {
        return true;
    }
    if (engine::Status s = stats.Write(options.frameTimesPath); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return false;
    }
    return true;
}

// A script headless, or in the window (options.mode Game with a script file): the same
// runner, the same 1/60 s frames, the scripted ad service, so both runs play alike.
int RunScript(const Options& options, const std::string& dataDir) {
    const bool inWindow = options.mode == Options::Mode::Game;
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
    auto adSettings = content::TestAdSettingsLoader::LoadFile(dataDir);
    if (!adSettings) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", adSettings.ErrorMessage().c_str());
        return 1;
    }
    std::unique_ptr<DesktopHost> window;
    if (inWindow) {
        auto opened = OpenWindow(options, dataDir);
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
        std::unique_ptr<platform::CurlHttpClient> http;
        GameSession::Settings settings = SettingsFrom(options, false);
        settings.showToasts = inWindow;
        if (options.realHttp) {
            http = std::make_unique<platform::CurlHttpClient>();
            // The script's frames wait for the answers, so they land where scripted ones would.
            http->SetWaitForAnswers(true);
            settings.httpClient = http.get();
        }
        ScriptSession run(*content, settings, std::cout, std::cerr);
        GameSession& session = run.Session();
        session.Ads().SetPrivacyPolicyUrl(adSettings->privacyPolicyUrl);
        if (window) {
            window->ApplyDisplay();
            // In the window the warning takes the system's way in.
            run.Runner().SetLowMemorySender([&] { window->SendLowMemory(); });
            platform::SdlDeviceInfo::Choices choices = window->QualityChoices(options);
            session.Device().SetFixedQuality(choices.qualityLevel, choices.renderScale);
            if (choices.maxQualityLevel) {
                session.Device().SetMaxQualityLevel(*choices.maxQualityLevel);
            }
        }
        run.Runner().SetAfterFrame([&] {
            if (window) {
                window->PresentScriptFrame(session.World());
            }
            profiler.EndFrame();
        });
        rc = run.Run(*commands, inWindow || options.fromSplash);
        if (rc != ScriptRunner::Done) {
            std::cerr << "toyfront: " << engine::Printable(options.scriptFile, 256) << " stopped\n";
        }
        if (options.stats) {
            PrintStats(profiler, session.World(),
                       window ? std::optional<uint64_t>(window->LastDrawCalls()) : std::nullopt);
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
    if (window && !WriteFrameTimes(window->Stats(), options)) {
        rc = rc == ScriptRunner::Done ? 1 : rc;
    }
    if (!FinishTrace(profiler)) {
        rc = rc == ScriptRunner::Done ? 1 : rc;
    }
    return rc;
}

int RunWindowGame(const Options& options, const std::string& dataDir) {
    auto content = LoadContent(dataDir);
    if (!content) {
        return 1;
    }
    auto window = OpenWindow(options, dataDir);
    if (!window) {
        return 1;
    }
    auto adSettings = content::TestAdSettingsLoader::LoadFile(dataDir);
    if (!adSettings) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", adSettings.ErrorMessage().c_str());
        return 1;
    }
    // The window's game hears its sounds and sees test ads; scripts keep the recorder and the
    // scripted service, so that they repeat.
    std::unique_ptr<ReplayRecorder> recorder;
    if (!options.recordPath.empty()) {
        auto opened = ReplayRecorder::Open(options.recordPath);
        if (!opened) {
            std::fprintf(stderr, "toyfront: %s\n", opened.ErrorMessage().c_str());
            return 1;
        }
        recorder = std::move(*opened);
    }
    platform::TestAdNetwork ads(*adSettings);
    platform::CurlHttpClient http;
    platform::NetworkReachability network;
    platform::SdlDeviceInfo device((*window)->QualityChoices(options));
    platform::SdlUrlOpener browser;
    platform::TestReviewClient reviews;
    GameSession::Settings settings = SettingsFrom(options, true);
    // A recorded play meets what its replay will: the scripted ads, network, device, browser
    // and review flow, the script's calendar, and the log kept for the final state.
    settings.adService = recorder ? nullptr : &ads;
    settings.httpClient = recorder ? nullptr : &http;
    settings.reachability = recorder ? nullptr : &network;
    settings.deviceInfo = recorder ? nullptr : &device;
    settings.urlOpener = recorder ? nullptr : &browser;
    settings.reviewClient = recorder ? nullptr : &reviews;
    settings.showToasts = true;
    std::optional<engine::LogCapture> log;
    if (recorder) {
        log.emplace(true);
    }
    settings.audioBackend = []() -> std::unique_ptr<engine::AudioBackend> {
        auto mixer = render::SdlMixerBackend::Open();
        if (!mixer) {
            std::fprintf(stderr, "toyfront: no audio device (%s); playing silent\n",
                         mixer.ErrorMessage().c_str());
            // Silent, not recording: nobody reads the records of a window's game.
            return nullptr;
        }
        return std::move(*mixer);
    };
    Profiler profiler(options.stats);
    if (!OpenTrace(profiler, options)) {
        return 1;
    }
    int rc = 0;
    bool recordingFailed = false;
    {
        GameSession session(*content, settings);
        // The scripted ads' privacy page, for a recorded play as for its replay.
        session.Ads().SetPrivacyPolicyUrl(adSettings->privacyPolicyUrl);
        (*window)->ApplyDisplay();
        if (recorder) {
            ScriptSession::UseScriptCalendar();
            // The final state is compared with the replay's, which keeps every record.
            session.KeepRecords();
            const auto save = session.World().Prefs().All();
            // Read once, so that the final state lists them as the replay's `set` lines do.
            for (const auto& entry : save) {
                (void)session.World().Prefs().GetInt(entry.first);
            }
            recorder->Begin(VersionString(), settings.seed, save, true);
        }
        session.Start(true);
        rc = (*window)->Play(session, profiler, recorder.get(), [&] {
            if (!recorder) {
                return;
            }
            std::printf("%s\n", StateDump::Capture(session).dump().c_str());
            std::fflush(stdout);
            if (engine::Status s = recorder->Finish(); !s) {
                std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
                recordingFailed = true;
            }
        });
        if (recordingFailed) {
            rc = 1;
        }
        if (options.stats) {
            PrintStats(profiler, session.World(), (*window)->LastDrawCalls());
        }
    }
    if (options.frameStats) {
        std::printf("%s\n", (*window)->Stats().Summary().c_str());
    }
    if (!WriteFrameTimes((*window)->Stats(), options)) {
        rc = rc == 0 ? 1 : rc;
    }
    if (!FinishTrace(profiler)) {
        rc = rc == 0 ? 1 : rc;
    }
    return rc;
}
}  // namespace

int RunGame(const Options& options) {
    engine::Result<std::string> dataDir = DataLocator::Find();
    if (!dataDir) {
        std::fprintf(stderr, "toyfront: %s\n", dataDir.ErrorMessage().c_str());
        return 1;
    }
    if (options.mode == Options::Mode::Script || !options.scriptFile.empty()) {
        return RunScript(options, *dataDir);
    }
    return RunWindowGame(options, *dataDir);
}

}  // namespace app
