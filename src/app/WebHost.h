#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Options.h"
#include "engine/Result.h"

namespace content {
class GameContent;
}  // namespace content

namespace platform {
class SdlDeviceInfo;
class SdlUrlOpener;
class TestAdNetwork;
class TestReviewClient;
}  // namespace platform

namespace app {

class DesktopHost;
class GameSession;
class Profiler;
class ScriptSession;

// The game in a browser page: the window's host on a WebGL 2 canvas, driven one animation
// frame at a time by the browser instead of a loop of its own. The save lives where the page
// mounted its persistent folder; each frame that committed a change tells the page, which
// copies the folder to the browser's storage.
class WebHost {
public:
    // Loads the data, opens the canvas and creates the renderers. The error is one line.
    static engine::Result<std::unique_ptr<WebHost>> Open(const Options& options,
                                                         const std::string& dataDir);
    ~WebHost();
    WebHost(const WebHost&) = delete;

    // Called after every frame whose preference commit reached the file.
    void SetSaveChanged(std::function<void()> saveChanged) {
        m_saveChanged = std::move(saveChanged);
    }

    // The game from its splash screen, with sound, test ads and the privacy prompt as in the
    // window. Frame() then plays one animation frame; false once the game has quit.
    void StartGame();
    bool Frame();

    // The options' script, played as the script runner plays it (the same frames, the same
    // scripted services, so that the same seed gives the same dump), all at once; then its
    // last frame is drawn on the canvas. With --frame-stats every frame is drawn, and waited
    // for, so that the frame times are the page's. The runner's exit code.
    int RunScript();

    // The running game's state as the script runner's `dump` prints it; empty before a game.
    std::string Dump();
    // The drawn frames' times (`frames: N, median: X ms, p99: Y ms`).
    std::string FrameStats() const;

private:
    WebHost() = default;
    // Tells the page when the store wrote to its file since the last call.
    void NoteCommits(GameSession& session);

    Options m_options;
    std::string m_dataDir;
    std::shared_ptr<const content::GameContent> m_content;
    std::unique_ptr<DesktopHost> m_window;
    std::unique_ptr<Profiler> m_profiler;
    std::unique_ptr<platform::TestAdNetwork> m_ads;
    std::unique_ptr<platform::SdlDeviceInfo> m_device;
    std::unique_ptr<platform::SdlUrlOpener> m_browser;
    std::unique_ptr<platform::TestReviewClient> m_reviews;
    std::unique_ptr<GameSession> m_session;
    std::string m_privacyPolicyUrl;
    std::function<void()> m_saveChanged;
    uint64_t m_commitsSeen = 0;
    bool m_quit = false;
};

}  // namespace app
