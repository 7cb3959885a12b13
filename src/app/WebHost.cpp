#include "app/WebHost.h"

#include <cstdint>
#include <cstdio>
#include <iostream>

#include "app/DesktopHost.h"
#include "app/GameSession.h"
#include "app/ProcessMemory.h"
#include "app/Profiler.h"
#include "app/SceneCounts.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/StateDump.h"
#include "app/StatsReport.h"
#include "content/GameContent.h"
#include "content/TestAdSettingsLoader.h"
#include "engine/Printable.h"
#include "engine/QualitySettings.h"
#include "engine/Zone.h"
#include "engine/audio/AudioBackend.h"
#include "platform/SdlDeviceInfo.h"
#include "platform/SdlUrlOpener.h"
#include "platform/TestAdNetwork.h"
#include "platform/TestReviewClient.h"
#include "render/Gl.h"
#include "render/SdlMixerBackend.h"

namespace app {

engine::Result<std::unique_ptr<WebHost>> WebHost::Open(const Options& options,
                                                       const std::string& dataDir) {
    std::unique_ptr<WebHost> host(new WebHost());
    host->m_options = options;
    host->m_dataDir = dataDir;
    auto content = content::GameContent::Load(dataDir);
    if (!content) {
        return engine::Error{"broken data: " + content.ErrorMessage()};
    }
    host->m_content = *content;
    auto adSettings = content::TestAdSettingsLoader::LoadFile(dataDir);
    if (!adSettings) {
        return engine::Error{"broken data: " + adSettings.ErrorMessage()};
    }
    host->m_privacyPolicyUrl = adSettings->privacyPolicyUrl;
    host->m_ads = std::make_unique<platform::TestAdNetwork>(*adSettings);
    auto window = DesktopHost::Open(options, dataDir);
    if (!window) {
        return engine::Error{window.ErrorMessage()};
    }
    host->m_window = std::move(*window);
    host->m_profiler = std::make_unique<Profiler>(options.stats);
    host->m_device =
        std::make_unique<platform::SdlDeviceInfo>(host->m_window->QualityChoices(options));
    host->m_browser = std::make_unique<platform::SdlUrlOpener>();
    host->m_reviews = std::make_unique<platform::TestReviewClient>();
    return host;
}

WebHost::~WebHost() {
    if (m_session && !m_quit) {
        m_window->EndPlay(*m_session, nullptr);
    }
    m_session.reset();
}

void WebHost::NoteCommits(GameSession& session) {
    const uint64_t commits = session.World().Prefs().CommitCount();
    if (commits != m_commitsSeen) {
        m_commitsSeen = commits;
        if (m_saveChanged) {
            m_saveChanged();
        }
    }
}

void WebHost::StartGame() {
    GameSession::Settings settings;
    settings.prefsPath = m_options.prefsPath;
    settings.seed = m_options.seed.value_or(0);
    settings.adService = m_ads.get();
    settings.deviceInfo = m_device.get();
    settings.urlOpener = m_browser.get();
    settings.reviewClient = m_reviews.get();
    // A page makes no requests of its own: the scripted client and network stand in, and the
    // ad-blocker check (off in the shipped ad settings) never hears back.
    settings.showToasts = true;
    settings.audioBackend = []() -> std::unique_ptr<engine::AudioBackend> {
        auto mixer = render::SdlMixerBackend::Open();
        if (!mixer) {
            std::fprintf(stderr, "toyfront: no audio (%s); playing silent\n",
                         mixer.ErrorMessage().c_str());
            return nullptr;
        }
        return std::move(*mixer);
    };
    m_session = std::make_unique<GameSession>(m_content, settings);
    m_session->Ads().SetPrivacyPolicyUrl(m_privacyPolicyUrl);
    m_window->ApplyDisplay();
    m_commitsSeen = m_session->World().Prefs().CommitCount();
    // Opening the store may have written already: a new file, or a damaged one set aside.
    if (m_saveChanged) {
        m_saveChanged();
    }
    m_session->Start(true);
    m_window->BeginPlay(*m_session, *m_profiler);
}

bool WebHost::Frame() {
    if (!m_session || m_quit) {
        return false;
    }
    if (m_window->PlayFrame(*m_session, nullptr) == DesktopHost::Frame::Quit) {
        m_window->EndPlay(*m_session, nullptr);
        m_quit = true;
    }
    NoteCommits(*m_session);
    return !m_quit;
}

int WebHost::RunScript() {
    auto commands = ScriptParser::ParseFile(m_options.scriptFile);
    if (!commands) {
        std::fprintf(stderr, "toyfront: %s: %s\n",
                     engine::Printable(m_options.scriptFile, 256).c_str(),
                     commands.ErrorMessage().c_str());
        return ScriptRunner::BadCommand;
    }
    GameSession::Settings settings;
    settings.prefsPath = m_options.prefsPath;
    settings.seed = m_options.seed.value_or(0);
    int rc = ScriptRunner::Done;
    {
        ScriptSession run(m_content, settings, std::cout, std::cerr);
        GameSession& session = run.Session();
        session.Ads().SetPrivacyPolicyUrl(m_privacyPolicyUrl);
        // The page's ?quality and ?render-scale hold for the script as the window's --quality
        // and --render-scale do (without this every script drew at the game's own level).
        // Without them the game chooses, as in the headless runner, so that a seeded script
        // ends in the same state in both.
        if (m_options.renderScale) {
            engine::QualitySettings::SetRenderScale(*m_options.renderScale);
        }
        session.Device().SetFixedQuality(m_options.quality, m_options.renderScale);
        m_commitsSeen = session.World().Prefs().CommitCount();
        if (m_saveChanged) {
            m_saveChanged();
        }
        // The page cannot show frames while the script holds it, so none is drawn until the
        // last unless frame times are wanted; the save is still copied after each frame that
        // wrote it.
        const bool drawEach = m_options.frameStats || !m_options.frameTimesPath.empty();
        run.Runner().SetAfterFrame([&] {
            NoteCommits(session);
            if (drawEach) {
                m_window->PresentScriptFrame(session.World());
                // WebGL queues its work: the frame is done when the GPU process has drawn it.
                // Chromium's finish() only flushes; reading a pixel back waits for everything
                // before it, so that a frame's time includes its drawing.
                engine::Zone finish("finish");
                uint8_t pixel[4];
                glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            }
            m_profiler->EndFrame();
        });
        rc = run.Run(*commands, m_options.fromSplash);
        std::cout.flush();
        if (rc != ScriptRunner::Done) {
            std::cerr << "toyfront: " << engine::Printable(m_options.scriptFile, 256)
                      << " stopped\n";
        }
        if (m_options.stats) {
            std::fputs(StatsReport::Format(m_profiler->Frames(), SceneCounts::Of(session.World()),
                                           ProcessMemory::Now(), m_window->LastDrawCalls())
                           .c_str(),
                       stderr);
        }
        // The script's frames alone, as the window writes them.
        if (!m_options.frameTimesPath.empty()) {
            if (engine::Status s = m_window->Stats().Write(m_options.frameTimesPath); !s) {
                std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
                rc = rc == ScriptRunner::Done ? 1 : rc;
            }
        }
        m_window->PresentScriptFrame(session.World());
    }
    // Closing the store committed what was pending.
    if (m_saveChanged) {
        m_saveChanged();
    }
    return rc;
}

std::string WebHost::FrameStats() const {
    return m_window->Stats().Summary();
}

std::string WebHost::Dump() {
    if (!m_session) {
        return "";
    }
    return StateDump::Capture(*m_session).dump();
}

}  // namespace app
