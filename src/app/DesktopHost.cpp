#include "app/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/GameSession.h"
#include "app/ProcessMemory.h"
#include "app/Profiler.h"
#include "app/ReplayRecorder.h"
#include "app/SceneCounts.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/QualitySettings.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/Zone.h"
#include "engine/audio/Audio.h"
#include "engine/ui/UiInput.h"
#include "render/DrawStats.h"
#include "render/FontLocator.h"
#include "render/Gl.h"
#include "render/IconLibrary.h"
#include "render/PngWriter.h"
#include "render/SceneRenderer.h"
#include "render/UiRenderer.h"
#include "render/Window.h"

namespace app {

namespace {
using SteadyClock = std::chrono::steady_clock;

enum PointerKind { Press, Move, Release };

// The logic steps owed by one frame at most, and the real time owed at most: beyond them the
// game slows down rather than stepping in bursts.
constexpr int MaxStepsPerFrame = 4;
constexpr double MaxOwedSeconds = 0.25;
// A display's frames come a little early or late; within this a frame still owes its step, so
// that a 60 Hz display gets one step each frame instead of none, then two.
constexpr double StepSlackSeconds = 0.002;

double MillisecondsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The threads Mesa's software rasterizer draws with: its LP_NUM_THREADS when set (0 draws on
// the calling thread alone), else one per processor.
int RasterizerThreads() {
    if (const char* env = std::getenv("LP_NUM_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 0) {
            return static_cast<int>(std::clamp(n, 1L, 1024L));
        }
    }
    return std::max(1, SDL_GetCPUCount());
}
}  // namespace

engine::Result<std::unique_ptr<DesktopHost>> DesktopHost::Open(const Options& options,
                                                               const std::string& dataDir) {
    std::unique_ptr<DesktopHost> host(new DesktopHost());
    auto config = DesktopConfig::Load(dataDir);
    if (!config) {
        return engine::Error{"broken data: " + config.ErrorMessage()};
    }
    host->m_config = *config;
    host->m_closer = std::make_unique<PanelCloser>(host->m_config.escapeCloses);
    host->m_quality = options.quality.value_or(host->m_config.quality);
    host->m_renderScale = options.renderScale.value_or(host->m_config.renderScale);

    render::Window::Settings ws;
    ws.title = host->m_config.title;
    ws.width = host->m_config.width;
    ws.height = host->m_config.height;
    ws.minWidth = host->m_config.minWidth;
    ws.minHeight = host->m_config.minHeight;
    auto window = render::Window::Open(ws);
    if (!window) {
        return engine::Error{window.ErrorMessage()};
    }
    host->m_window = std::move(*window);
    if (host->m_window->SoftwareRenderer()) {
        // A software rasterizer pays for every sample: a big battle keeps its 60 frames per
        // second at the cheaper level, and with few threads on fewer pixels too. --quality
        // and --render-scale still pick any.
        const DesktopConfig::SoftwareChoice fit = host->m_config.ForSoftware(RasterizerThreads());
        if (!options.quality) {
            host->m_quality = fit.quality;
        }
        if (!options.renderScale && fit.renderScale) {
            host->m_renderScale = *fit.renderScale;
        }
    }
    // Scripts run as fast as they can draw; Play turns vsync on.
    host->m_window->SetVsync(false);

    auto icons = render::IconLibrary::Load(dataDir);
    if (!icons) {
        return engine::Error{"broken data: " + icons.ErrorMessage()};
    }
    host->m_icons = *icons;
    if (const render::Bitmap* icon = host->m_icons->Find("app_icon")) {
        // The window's own icon, where no desktop entry provides one (a build tree).
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint8_t*>(icon->rgba.data()), icon->width, icon->height, 32, icon->width * 4,
            SDL_PIXELFORMAT_RGBA32);
        if (surface) {
            SDL_SetWindowIcon(host->m_window->Handle(), surface);
            SDL_FreeSurface(surface);
        }
    }
    auto scene = render::SceneRenderer::Create(dataDir, host->m_icons);
    if (!scene) {
        return engine::Error{"cannot draw the scene: " + scene.ErrorMessage()};
    }
    host->m_scene = std::move(*scene);
    render::FontLocator::Sources fonts;
    fonts.setting = options.fontPath;
    // Last: the copy an install without a system DejaVu brings along in its data folder.
    fonts.fallbackPaths.push_back(dataDir + "/fonts/DejaVuSans-Bold.ttf");
    auto font = render::FontLocator::Locate(fonts);
    if (!font) {
        return engine::Error{font.ErrorMessage()};
    }
    auto ui = render::UiRenderer::Create(*font, host->m_icons);
    if (!ui) {
        return engine::Error{"cannot draw the interface: " + ui.ErrorMessage()};
    }
    host->m_ui = std::move(*ui);
    return host;
}

void DesktopHost::ApplyDisplay() {
    engine::QualitySettings::SetLevel(m_quality);
    engine::QualitySettings::SetRenderScale(m_renderScale);
    UpdateScreen();
    if (auto dpi = m_window->DisplayDpi()) {
        engine::Screen::SetDpi(*dpi);
    }
    if (auto hz = m_window->RefreshRate()) {
        engine::Screen::SetRefreshRate(*hz);
    }
}

DesktopHost::~DesktopHost() {
    // GL objects go before their context.
    m_ui.reset();
    m_scene.reset();
    m_window.reset();
    SDL_Quit();
}

void DesktopHost::UpdateScreen() {
    m_layout = m_window->Layout();
    const render::Viewport& a = m_layout.Area();
    // A minimized window has no area; the game keeps the last size it laid out for.
    if (!m_layout.Empty() &&
        (a.width != engine::Screen::Width() || a.height != engine::Screen::Height())) {
        engine::Screen::SetResolution(a.width, a.height);
    }
}

void DesktopHost::Render(engine::World& world) {
    engine::Zone zone("render");
    UpdateScreen();
    m_window->ClearBars();
    if (m_layout.Empty()) {
        return;
    }
    const uint64_t drawsBefore = render::DrawStats::Total();
    const render::Viewport& a = m_layout.Area();
    glViewport(a.x, a.y, a.width, a.height);
    {
        engine::Zone scene("scene");
        m_scene->Draw(world, a);
    }
    glViewport(a.x, a.y, a.width, a.height);
    {
        engine::Zone ui("ui");
        m_ui->Draw(world, a);
    }
    m_lastDrawCalls = render::DrawStats::Total() - drawsBefore;
    DrawOverlay(world);
}

void DesktopHost::DrawOverlay(engine::World& world) {
    if (!m_overlay.Visible() || !m_profiler || m_layout.Empty()) {
        return;
    }
    engine::Zone zone("overlay");
    // Counting the scene walks every object: a few times a second is enough to read.
    const SteadyClock::time_point now = SteadyClock::now();
    if (!m_figuresAt || now - *m_figuresAt > std::chrono::milliseconds(250)) {
        m_figures.scene = SceneCounts::Of(world);
        m_figures.memory = ProcessMemory::Now();
        m_figures.drawCalls = m_lastDrawCalls;
        m_figuresAt = now;
    }
    m_figures.quality = engine::QualitySettings::Level();
    const render::Viewport& a = m_layout.Area();
    m_overlay.Build(m_profiler->Frames(), m_figures, a.width, a.height, m_overlayList);
    m_ui->DrawOverlay(m_overlayList, a);
}

bool DesktopHost::PressOverlay(engine::Vec2 windowPoint) {
    if (!m_overlay.Visible()) {
        return false;
    }
    auto g = m_layout.ToGame(windowPoint);
    if (!g) {
        return false;
    }
    DebugOverlay::Press press = m_overlay.PressAt(*g);
    if (press.action == DebugOverlay::Action::Quality) {
        engine::QualitySettings::SetLevel(press.quality);
    }
    return press.consumed;
}

void DesktopHost::Swap() {
    engine::Zone zone("swap");
    m_window->Swap();
}

const std::string& DesktopHost::RendererName() const {
    return m_window->RendererName();
}

platform::SdlDeviceInfo::Choices DesktopHost::QualityChoices(const Options& options) const {
    platform::SdlDeviceInfo::Choices choices;
    choices.qualityLevel = options.quality;
    choices.renderScale = options.renderScale;
    if (m_window->SoftwareRenderer()) {
        const DesktopConfig::SoftwareChoice fit = m_config.ForSoftware(RasterizerThreads());
        if (!options.quality) {
            choices.maxQualityLevel = fit.quality;
        }
        if (!options.renderScale && fit.renderScale) {
            choices.renderScale = fit.renderScale;
        }
    }
    return choices;
}

void DesktopHost::SendLowMemory() {
    SDL_Event e{};
    e.type = SDL_APP_LOWMEMORY;
    if (SDL_PushEvent(&e) < 0) {
        engine::Log::Warning(std::string("Low-memory event not sent: ") + SDL_GetError());
    }
}

void DesktopHost::ReportLowMemory(engine::World& world) {
    if (engine::Memory* memory = engine::Memory::Of(world)) {
        memory->ReportLowMemory();
    }
}

void DesktopHost::HookMemory(engine::World& world) {
    engine::Memory* memory = engine::Memory::Of(world);
    if (!memory || memory == m_hookedMemory) {
        return;
    }
    m_hookedMemory = memory;
    memory->unloadUnusedAssets.AddListener([this] {
        m_scene->ReleaseUnusedCaches();
        m_ui->ReleaseUnusedCaches();
    });
}

int DesktopHost::TargetFrameRate(engine::World& world) const {
    int fps = world.GetClock().TargetFrameRate();
    if (fps <= 0) {
        fps = m_window->RefreshRate().value_or(engine::Screen::DefaultRefreshRate);
    }
    return std::clamp(fps, 1, 1000);
}

void DesktopHost::HandlePointer(int kind, engine::Vec2 windowPoint) {
    switch (kind) {
        case Press:
            if (PressOverlay(windowPoint)) {
                break;
            }
            // A press on the bars is not the game's.
            if (auto g = m_layout.ToGame(windowPoint)) {
                m_input.Push(StepInput::Kind::Press, *g);
                m_pressing = true;
            }
            break;
        case Move:
            if (m_pressing) {
                m_input.Push(StepInput::Kind::Move, m_layout.ToGameClamped(windowPoint));
            } else if (auto g = m_layout.ToGame(windowPoint)) {
                m_input.Push(StepInput::Kind::Move, *g);
            }
            break;
        case Release:
            if (m_pressing) {
                m_input.Push(StepInput::Kind::Release, m_layout.ToGameClamped(windowPoint));
                m_pressing = false;
            }
            break;
    }
}

void DesktopHost::StepLogic(GameSession& session, ReplayRecorder* recorder) {
    engine::World& world = session.World();
    const render::Viewport& a = m_layout.Area();
    const engine::Vec2 area{static_cast<float>(a.width), static_cast<float>(a.height)};
    std::optional<StepInput::Action> action = m_input.Take();
    bool recorded = false;
    if (action) {
        engine::UiInput& input = session.Input();
        switch (action->kind) {
            case StepInput::Kind::Press:
                input.QueuePress(action->point);
                if (recorder) {
                    recorder->Press(action->point, area);
                    recorded = true;
                }
                break;
            case StepInput::Kind::Move:
                input.QueueMove(action->point);
                if (recorder) {
                    recorder->Move(action->point, area);
                    recorded = true;
                }
                break;
            case StepInput::Kind::Release:
                input.QueueRelease(action->point);
                if (recorder) {
                    recorder->Release();
                    recorded = true;
                }
                break;
            case StepInput::Kind::Escape:
                // Escape taps the top panel's close button, as a script's tap does.
                if (std::optional<std::string> pressed = m_closer->CloseTopPanel(world);
                    pressed && recorder) {
                    recorder->Tap(*pressed);
                    recorded = true;
                }
                break;
        }
    }
    if (recorder && !recorded) {
        recorder->Frame();
    }
    // A replay's frame is a frame shown, as here: its pace comes from the game's own state.
    engine::HeadlessHost::StepPaced(world);
}

void DesktopHost::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    m_minimized = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    m_minimized = false;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                    m_hidden = true;
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                    m_hidden = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    m_unfocused = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    m_unfocused = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    m_quit = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) {
                break;
            }
            if (e.key.keysym.sym == SDLK_F11) {
                m_window->ToggleFullscreen();
            } else if (e.key.keysym.sym == SDLK_F3 && m_profiler) {
                m_overlay.Toggle();
                // The zones are recorded while the overlay shows them (or --stats or --trace
                // wants them), not before.
                m_profiler->SetRecording(m_overlay.Visible());
                m_figuresAt.reset();
            } else if (e.key.keysym.sym == SDLK_ESCAPE) {
                m_input.Push(StepInput::Kind::Escape);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touch screens also report their fingers as a mouse; those arrive as fingers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                (m_pressing && m_pressByFinger)) {
                break;
            }
            if (e.type == SDL_MOUSEBUTTONDOWN && !m_pressing) {
                m_pressByFinger = false;
                HandlePointer(Press, {float(e.button.x), float(e.button.y)});
            } else if (e.type == SDL_MOUSEBUTTONUP) {
                HandlePointer(Release, {float(e.button.x), float(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || (m_pressing && m_pressByFinger)) {
                break;
            }
            HandlePointer(Move, {float(e.motion.x), float(e.motion.y)});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // One pointer: the first finger down drives it until it lifts.
            int ww = 0;
            int wh = 0;
            SDL_GetWindowSize(m_window->Handle(), &ww, &wh);
            engine::Vec2 p{e.tfinger.x * float(ww), e.tfinger.y * float(wh)};
            const int64_t finger = static_cast<int64_t>(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (!m_pressing) {
                    m_pressByFinger = true;
                    m_finger = finger;
                    HandlePointer(Press, p);
                }
            } else if (m_pressing && m_pressByFinger && finger == m_finger) {
                HandlePointer(e.type == SDL_FINGERUP ? Release : Move, p);
            }
            break;
        }
        default:
            break;
    }
}

void DesktopHost::BeginPlay(GameSession& session, Profiler& profiler) {
    HookMemory(session.World());
    m_profiler = &profiler;
    // Vsync paces where the driver offers it; the limiter of Play covers the rest (a virtual
    // display would otherwise spin at hundreds of frames per second). In a browser the
    // animation frame paces.
#ifndef __EMSCRIPTEN__
    m_window->SetVsync(true);
#endif
    m_wasPaused = false;
    m_soundWasPaused = false;
    m_lastFrame = SteadyClock::now();
    m_owed = 0;
}

DesktopHost::Frame DesktopHost::PlayFrame(GameSession& session, ReplayRecorder* recorder) {
    engine::World& world = session.World();
    if (m_quit || world.QuitRequested()) {
        return Frame::Quit;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The system's memory warning reaches the game between its steps.
        if (e.type == SDL_APP_LOWMEMORY) {
            ReportLowMemory(world);
        } else {
            HandleEvent(e);
        }
    }
    if (m_quit) {
        return Frame::Quit;
    }
    if (Paused()) {
        if (!m_wasPaused) {
            // Sound the game had paused itself (under a popup) stays paused when the window
            // returns.
            m_soundWasPaused = engine::Audio::IsPaused();
            engine::Audio::Pause();
            m_wasPaused = true;
        }
        return Frame::Paused;
    }
    if (m_wasPaused) {
        if (!m_soundWasPaused) {
            engine::Audio::Resume();
        }
        m_wasPaused = false;
        // The paused time is not game time.
        m_lastFrame = SteadyClock::now();
    }
    const SteadyClock::time_point start = SteadyClock::now();
    // Real time not yet stepped: the logic runs in steps of exactly 1/60 s, as headless, and
    // drawing happens as often as the display allows, showing the latest step. A stall (a
    // debugger, a slow disk) is not made up for in a burst of steps.
    m_owed += std::min(std::chrono::duration<double>(start - m_lastFrame).count(), MaxOwedSeconds);
    m_lastFrame = start;
    {
        engine::Zone frame("frame");
        if (m_overlay.Paused()) {
            // Paused from the overlay: time stands still but for the steps it asks for.
            m_owed = 0;
            if (m_overlay.TakeStep()) {
                StepLogic(session, recorder);
            }
        } else {
            int steps = 0;
            while (m_owed + StepSlackSeconds >= engine::HeadlessHost::FrameSeconds &&
                   steps < MaxStepsPerFrame) {
                StepLogic(session, recorder);
                m_owed -= engine::HeadlessHost::FrameSeconds;
                ++steps;
            }
            if (steps == MaxStepsPerFrame) {
                // Drawing cannot keep up: the game slows down instead of spiralling.
                m_owed = std::min(m_owed, 0.0);
            }
        }
        Render(world);
        Swap();
    }
    m_profiler->EndFrame();
    m_stats.Add(MillisecondsBetween(start, SteadyClock::now()));
    return Frame::Drawn;
}

void DesktopHost::EndPlay(GameSession& session, const std::function<void()>& beforeQuit) {
    if (beforeQuit) {
        beforeQuit();
    }
    // OnQuit everywhere and the save committed while the world is still whole.
    session.World().Quit();
    m_profiler = nullptr;
}

int DesktopHost::Play(GameSession& session, Profiler& profiler, ReplayRecorder* recorder,
                      const std::function<void()>& beforeQuit) {
    BeginPlay(session, profiler);
    for (;;) {
        const SteadyClock::time_point start = SteadyClock::now();
        const Frame frame = PlayFrame(session, recorder);
        if (frame == Frame::Quit) {
            break;
        }
        if (frame == Frame::Paused) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        const double budgetMs = 1000.0 / TargetFrameRate(session.World());
        const double spentMs = MillisecondsBetween(start, SteadyClock::now());
        if (spentMs + 1.0 < budgetMs) {
            SDL_Delay(static_cast<Uint32>(budgetMs - spentMs));
        }
    }
    EndPlay(session, beforeQuit);
    return 0;
}

void DesktopHost::PresentScriptFrame(engine::World& world) {
    HookMemory(world);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The script is the only player; closing the window ends it. The system's memory
        // warnings still reach the game.
        if (e.type == SDL_QUIT) {
            world.RequestQuit();
        } else if (e.type == SDL_APP_LOWMEMORY) {
            ReportLowMemory(world);
        }
    }
    Render(world);
    Swap();
    const SteadyClock::time_point now = SteadyClock::now();
    // From the end of one presented frame to the next: the step, the drawing and the swap.
    if (m_lastPresent) {
        m_stats.Add(MillisecondsBetween(*m_lastPresent, now));
    }
    m_lastPresent = now;
}

engine::Status DesktopHost::SaveScreenshot(engine::World& world, const std::string& path) {
    Render(world);
    render::Bitmap image = m_window->ReadPixels(m_layout.Area());
    m_window->Swap();
    if (image.Empty()) {
        return engine::Error{"cannot write " + path + ": the window has no drawing area"};
    }
    return render::PngWriter::Write(path, image, render::PngWriter::Channels::Rgb);
}

}  // namespace app
