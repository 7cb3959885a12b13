#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/DebugOverlay.h"
#include "app/DesktopConfig.h"
#include "app/FrameStats.h"
#include "app/Options.h"
#include "app/PanelCloser.h"
#include "app/StepInput.h"
#include "engine/Result.h"
#include "engine/Vec2.h"
#include "platform/SdlDeviceInfo.h"
#include "render/Letterbox.h"
#include "render/OverlayDrawList.h"

union SDL_Event;

namespace engine {
class Memory;
class World;
}  // namespace engine

namespace render {
class IconLibrary;
class SceneRenderer;
class UiRenderer;
class Window;
}  // namespace render

namespace app {

class GameSession;
class Profiler;
class ReplayRecorder;

// The game on the desktop: the window, its frame loop, pointer and keys, and the renderers.
// Also presents the frames of a script played in the window.
class DesktopHost {
public:
    // Reads data/desktop.json, takes the options' quality overrides, opens the window and
    // creates the renderers. The error is one line for the user.
    static engine::Result<std::unique_ptr<DesktopHost>> Open(const Options& options,
                                                             const std::string& dataDir);
    // Gives the current world (the session's, before its first scene) the quality level, the
    // render scale and the window's screen: these are per world.
    void ApplyDisplay();
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;

    // Plays until the player closes the window or the game quits; the exit code. The game's
    // logic steps in frames of exactly 1/60 s, each with at most one input (StepInput); the
    // recorder, when there is one, writes them down. The profiler ends each drawn frame (and
    // records while the debug overlay shows). beforeQuit runs after the last frame, before
    // the world quits.
    int Play(GameSession& session, Profiler& profiler, ReplayRecorder* recorder = nullptr,
             const std::function<void()>& beforeQuit = nullptr);

    // Play's parts, for a host whose loop is not its own (a browser calls a frame at a time):
    // BeginPlay once, PlayFrame on each frame until it says Quit, then EndPlay.
    enum class Frame { Drawn, Paused, Quit };
    void BeginPlay(GameSession& session, Profiler& profiler);
    Frame PlayFrame(GameSession& session, ReplayRecorder* recorder);
    void EndPlay(GameSession& session, const std::function<void()>& beforeQuit);

    // For a script in the window: keeps the window alive (events pumped, the player's input
    // ignored; closing the window stops the script) and draws and presents the frame.
    void PresentScriptFrame(engine::World& world);
    // Draws the current state once more and writes the game area as a PNG.
    engine::Status SaveScreenshot(engine::World& world, const std::string& path);

    const FrameStats& Stats() const { return m_stats; }
    // GL draw calls of the scene and interface in the last frame drawn.
    uint64_t LastDrawCalls() const { return m_lastDrawCalls; }
    // The GL driver's renderer, for frame-time figures to say what drew them.
    const std::string& RendererName() const;

    // What the device's tuning must leave alone: the command line's quality and render scale,
    // and the cheaper level a software renderer keeps up with (unless --quality says).
    platform::SdlDeviceInfo::Choices QualityChoices(const Options& options) const;
    // Sends the system's low-memory event, as the operating system would.
    void SendLowMemory();

private:
    DesktopHost() = default;

    // Game pixel size and display facts for engine::Screen; call when the layout may change.
    void UpdateScreen();
    void Render(engine::World& world);
    // The debug overlay over the frame just rendered, when it shows.
    void DrawOverlay(engine::World& world);
    void Swap();
    // A press on the shown overlay is the overlay's; true when it took it.
    bool PressOverlay(engine::Vec2 windowPoint);
    void HandleEvent(const SDL_Event& e);
    void HandlePointer(int kind, engine::Vec2 windowPoint);
    // One logic step of 1/60 s with the next input, if any.
    void StepLogic(GameSession& session, ReplayRecorder* recorder);
    bool Paused() const { return m_minimized || m_hidden || m_unfocused; }
    int TargetFrameRate(engine::World& world) const;
    // Lets the world's low-memory path drop the renderers' unused caches.
    void HookMemory(engine::World& world);
    static void ReportLowMemory(engine::World& world);

    DesktopConfig m_config;
    int m_quality = 0;
    float m_renderScale = 1.0f;
    std::unique_ptr<PanelCloser> m_closer;
    StepInput m_input;
    std::unique_ptr<render::Window> m_window;
    std::shared_ptr<const render::IconLibrary> m_icons;
    std::unique_ptr<render::SceneRenderer> m_scene;
    std::unique_ptr<render::UiRenderer> m_ui;
    render::Letterbox m_layout{0, 0, 0, 0};
    FrameStats m_stats;
    uint64_t m_lastDrawCalls = 0;
    Profiler* m_profiler = nullptr;
    DebugOverlay m_overlay;
    DebugOverlay::Figures m_figures;
    std::optional<std::chrono::steady_clock::time_point> m_figuresAt;
    render::OverlayDrawList m_overlayList;
    std::optional<std::chrono::steady_clock::time_point> m_lastPresent;
    engine::Memory* m_hookedMemory = nullptr;

    // Play's pace: real time not yet stepped, and the pause's bookkeeping.
    std::chrono::steady_clock::time_point m_lastFrame;
    double m_owed = 0;
    bool m_wasPaused = false;
    bool m_soundWasPaused = false;

    bool m_quit = false;
    bool m_minimized = false;
    bool m_hidden = false;
    bool m_unfocused = false;
    // The press in progress: from the mouse, or from the finger `m_finger`.
    bool m_pressing = false;
    bool m_pressByFinger = false;
    int64_t m_finger = 0;
};

}  // namespace app
