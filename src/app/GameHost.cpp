/*
 * Chooses between a script run and the player's game in a window, and turns the outcome into an
 * exit code. RunGame finds the data folder, then either hands ScriptHost callbacks that make the
 * window and the HTTP client on demand, or calls RunWindowGame. That one loads the content, opens
 * the window, picks the outside services and lets the window play a GameSession built on them. The
 * services are locals passed by pointer, so they are declared before the session and outlive it.
 */
#include "app/GameHost.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "app/DataLocator.h"
#include "app/DesktopHost.h"
#include "app/GameSession.h"
#include "app/Profiler.h"
#include "app/ReplayRecorder.h"
#include "app/ScriptHost.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/StateDump.h"
#include "app/Version.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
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
// Prints a failure and still returns it: RunWindowGame then only has to give up with 1, while
// RunScript passes the message on.
engine::Result<std::unique_ptr<DesktopHost>> OpenWindow(const Options& options,
                                                        const std::string& dataDir) {
    auto host = DesktopHost::Open(options, dataDir);
    if (!host) {
        std::fprintf(stderr, "toyfront: %s\n", host.ErrorMessage().c_str());
    }
    return host;
}

// The desktop window as the script host sees it.
class ScriptDesktopWindow : public ScriptWindow {
public:
    // Owns the host but keeps only a reference to the options, which must outlive this window.
    ScriptDesktopWindow(std::unique_ptr<DesktopHost> host, const Options& options)
        : m_host(std::move(host)), m_options(options) {}

    void Prepare(ScriptSession& run) override {
        m_host->ApplyDisplay();
        // In the window the warning takes the system's way in.
        run.Runner().SetLowMemorySender([this] { m_host->SendLowMemory(); });
        platform::SdlDeviceInfo::Choices choices = m_host->QualityChoices(m_options);
        GameSession& session = run.Session();
        // The session's scripted device answers with the quality chosen for this window; the upper
        // limit is passed on only when the choices hold one.
        session.Device().SetFixedQuality(choices.qualityLevel, choices.renderScale);
        if (choices.maxQualityLevel) {
            session.Device().SetMaxQualityLevel(*choices.maxQualityLevel);
        }
    }
    void PresentFrame(engine::World& world) override { m_host->PresentScriptFrame(world); }
    uint64_t LastDrawCalls() const override { return m_host->LastDrawCalls(); }
    engine::Status SaveScreenshot(engine::World& world, const std::string& path) override {
        return m_host->SaveScreenshot(world, path);
    }
    std::string StatsSummary() const override {
        return m_host->Stats().Summary() + ", renderer: " + m_host->RendererName();
    }
    engine::Status WriteFrameTimes(const std::string& path) const override {
        return m_host->Stats().Write(path);
    }

private:
    std::unique_ptr<DesktopHost> m_host;
    const Options& m_options;
};

// No path counts as success. A failed write is printed here, and the caller only adjusts its exit
// code.
bool WriteFrameTimes(const FrameStats& stats, const Options& options) {
    if (options.frameTimesPath.empty()) {
        return true;
    }
    if (engine::Status st = stats.Write(options.frameTimesPath); !st) {
        std::fprintf(stderr, "toyfront: %s\n", st.ErrorMessage().c_str());
        return false;
    }
    return true;
}

int RunScript(const Options& options, const std::string& dataDir) {
    ScriptHost::Desktop desktop;
    // Captures the options and the data folder by reference, so it must not be called after
    // RunScript returns.
    desktop.openWindow = [&]() -> engine::Result<std::unique_ptr<ScriptWindow>> {
        auto opened = OpenWindow(options, dataDir);
        if (!opened) {
            return engine::Error{opened.ErrorMessage()};
        }
        return std::unique_ptr<ScriptWindow>(
            std::make_unique<ScriptDesktopWindow>(std::move(*opened), options));
    };
    desktop.realHttp = []() -> std::unique_ptr<platform::HttpClient> {
        auto http = std::make_unique<platform::CurlHttpClient>();
        // The script's frames wait for the answers, so they land where scripted ones would.
        http->SetWaitForAnswers(true);
        return http;
    };
    return ScriptHost::Run(options, dataDir, desktop);
}

int RunWindowGame(const Options& options, const std::string& dataDir) {
    // Loaded before the window opens, so that unusable content ends the run without a window
    // appearing.
    auto content = ScriptHost::LoadContent(dataDir);
    if (!content) {
        return 1;
    }
    auto window = OpenWindow(options, dataDir);
    if (!window) {
        return 1;
    }
    auto adSettings = ScriptHost::LoadAdSettings(dataDir);
    if (!adSettings) {
        return 1;
    }
    // The window's game hears its sounds and sees test ads; scripts keep the recorder and the
    // scripted service, so that they repeat.
    std::unique_ptr<ReplayRecorder> recorder;
    // Opened before the play starts, so that a path that cannot be opened costs no played game.
    // From here on a non-null recorder is what marks a recorded play.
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
    GameSession::Settings settings = ScriptHost::SettingsFrom(options, true);
    // A recorded play meets what its replay will: the scripted ads, network, device, browser
    // and review flow, the script's calendar, and the log kept for the final state.
    settings.adService = recorder ? nullptr : &ads;
    // For each null pointer the GameSession constructor installs its own scripted counterpart.
    settings.httpClient = recorder ? nullptr : &http;
    settings.reachability = recorder ? nullptr : &network;
    settings.deviceInfo = recorder ? nullptr : &device;
    settings.urlOpener = recorder ? nullptr : &browser;
    settings.reviewClient = recorder ? nullptr : &reviews;
    settings.showToasts = true;
    std::optional<engine::LogCapture> log;
    // The capture is declared outside the session's block, so it also covers what is logged while
    // the session is destroyed.
    if (recorder) {
        log.emplace(true);
    }
    // The GameSession constructor calls this. Since the function itself is set, a null result does
    // not fall back to the recording backend.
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
    if (!ScriptHost::OpenTrace(profiler, options)) {
        return 1;
    }
    int rc = 0;
    bool recordingFailed = false;
    {
        // The enclosing block destroys the session, and so quits its world, before the frame times
        // and the trace are finished. The window, the services and the profiler are still alive
        // then.
        GameSession session(*content, settings);
        // The scripted ads' privacy page, for a recorded play as for its replay.
        session.Ads().SetPrivacyPolicyUrl(adSettings->privacyPolicyUrl);
        (*window)->ApplyDisplay();
        if (recorder) {
            ScriptSession::UseScriptCalendar();
            // The final state is compared with the replay's, which keeps every record.
            session.KeepRecords();
            // A copy taken before Start, because Start mends the save. The recording thus begins
            // with the unmended values, and its replay goes through the same mending.
            const auto save = session.World().Prefs().All();
            // Read once, so that the final state lists them as the replay's `set` lines do.
            for (const auto& entry : save) {
                (void)session.World().Prefs().GetInt(entry.first);
            }
            recorder->Begin(VersionString(), settings.seed, save, true);
        }
        session.Start(true);
        // The callback prints the final state while the session still exists, then finishes the
        // recording. It returns nothing, so a failure is left in recordingFailed and read after
        // Play.
        rc = (*window)->Play(session, profiler, recorder.get(), [&] {
            if (!recorder) {
                return;
            }
            std::printf("%s\n", StateDump::Capture(session).dump().c_str());
            // Flushed so that the state is out before a possible message about the recording.
            std::fflush(stdout);
            if (engine::Status s = recorder->Finish(); !s) {
                std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
                recordingFailed = true;
            }
        });
        // A failed recording sets 1 whatever Play returned, unlike the later steps, which keep an
        // earlier non-zero code.
        if (recordingFailed) {
            rc = 1;
        }
        // Has to stay inside the block, since it reads the session's world.
        if (options.stats) {
            ScriptHost::PrintStats(profiler, session.World(), (*window)->LastDrawCalls());
        }
    }
    if (options.frameStats) {
        std::printf("%s\n", (*window)->Stats().Summary().c_str());
    }
    // Only a clean result is replaced: 0 becomes 1, while a 3 from Play would stay 3.
    if (!WriteFrameTimes((*window)->Stats(), options)) {
        rc = rc == 0 ? 1 : rc;
    }
    if (!ScriptHost::FinishTrace(profiler)) {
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
    // `--script FILE` sets the file but not the mode, so both are tested; the two ways of naming a
    // script meet in RunScript.
    if (options.mode == Options::Mode::Script || !options.scriptFile.empty()) {
        return RunScript(options, *dataDir);
    }
    return RunWindowGame(options, *dataDir);
}

}  // namespace app
