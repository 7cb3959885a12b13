#include "app/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "app/GameSession.h"
#include "engine/Log.h"
#include "engine/QualitySettings.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/ui/UiInput.h"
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

double MillisecondsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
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
    if (!options.quality && host->m_window->SoftwareRenderer()) {
        // A software rasterizer pays for every sample: a big battle keeps its 60 frames per
        // second at the cheaper level. --quality still picks any level.
        host->m_quality = host->m_config.softwareQuality;
    }
    // Scripts run as fast as they can draw; Play turns vsync on.
    host->m_window->SetVsync(false);

    auto icons = render::IconLibrary::Load(dataDir);
    if (!icons) {
        return engine::Error{"broken data: " + icons.ErrorMessage()};
    }
    host->m_icons = *icons;
    auto scene = render::SceneRenderer::Create(dataDir, host->m_icons);
    if (!scene) {
        return engine::Error{"cannot draw the scene: " + scene.ErrorMessage()};
    }
    host->m_scene = std::move(*scene);
    auto font = render::FontLocator::Find(options.fontPath);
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
    UpdateScreen();
    m_window->ClearBars();
    if (m_layout.Empty()) {
        return;
    }
    const render::Viewport& a = m_layout.Area();
    glViewport(a.x, a.y, a.width, a.height);
    m_scene->Draw(world, a);
    glViewport(a.x, a.y, a.width, a.height);
    m_ui->Draw(world, a);
}

int DesktopHost::TargetFrameRate(engine::World& world) const {
    int fps = world.GetClock().TargetFrameRate();
    if (fps <= 0) {
        fps = m_window->RefreshRate().value_or(engine::Screen::DefaultRefreshRate);
    }
    return std::clamp(fps, 1, 1000);
}

void DesktopHost::HandlePointer(GameSession& session, int kind, engine::Vec2 windowPoint) {
    engine::UiInput& input = session.Input();
    switch (kind) {
        case Press:
            // A press on the bars is not the game's.
            if (auto g = m_layout.ToGame(windowPoint)) {
                input.QueuePress(*g);
                m_pressing = true;
            }
            break;
        case Move:
            if (m_pressing) {
                input.QueueMove(m_layout.ToGameClamped(windowPoint));
            } else if (auto g = m_layout.ToGame(windowPoint)) {
                input.QueueMove(*g);
            }
            break;
        case Release:
            if (m_pressing) {
                input.QueueRelease(m_layout.ToGameClamped(windowPoint));
                m_pressing = false;
            }
            break;
    }
}

void DesktopHost::HandleEvent(const SDL_Event& e, GameSession& session) {
    engine::World& world = session.World();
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
            } else if (e.key.keysym.sym == SDLK_ESCAPE) {
                m_closer->CloseTopPanel(world);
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
                HandlePointer(session, Press, {float(e.button.x), float(e.button.y)});
            } else if (e.type == SDL_MOUSEBUTTONUP) {
                HandlePointer(session, Release, {float(e.button.x), float(e.button.y)});
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || (m_pressing && m_pressByFinger)) {
                break;
            }
            HandlePointer(session, Move, {float(e.motion.x), float(e.motion.y)});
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
                    HandlePointer(session, Press, p);
                }
            } else if (m_pressing && m_pressByFinger && finger == m_finger) {
                HandlePointer(session, e.type == SDL_FINGERUP ? Release : Move, p);
            }
            break;
        }
        default:
            break;
    }
}

int DesktopHost::Play(GameSession& session) {
    engine::World& world = session.World();
    // Vsync paces where the driver offers it; the limiter below covers the rest (a virtual
    // display would otherwise spin at hundreds of frames per second).
    m_window->SetVsync(true);
    bool wasPaused = false;
    SteadyClock::time_point last = SteadyClock::now();
    while (!m_quit && !world.QuitRequested()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            HandleEvent(e, session);
        }
        if (m_quit) {
            break;
        }
        if (Paused()) {
            if (!wasPaused) {
                engine::Audio::Pause();
                wasPaused = true;
            }
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        if (wasPaused) {
            engine::Audio::Resume();
            wasPaused = false;
            // The paused time is not game time.
            last = SteadyClock::now();
        }
        const SteadyClock::time_point start = SteadyClock::now();
        const float delta = static_cast<float>(std::chrono::duration<double>(start - last).count());
        last = start;
        world.Step(delta);
        Render(world);
        m_window->Swap();
        const SteadyClock::time_point end = SteadyClock::now();
        m_stats.Add(MillisecondsBetween(start, end));

        const double budgetMs = 1000.0 / TargetFrameRate(world);
        const double spentMs = MillisecondsBetween(start, end);
        if (spentMs + 1.0 < budgetMs) {
            SDL_Delay(static_cast<Uint32>(budgetMs - spentMs));
        }
    }
    // OnQuit everywhere and the save committed while the world is still whole.
    world.Quit();
    return 0;
}

void DesktopHost::PresentScriptFrame(engine::World& world) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The script is the only player; closing the window ends it.
        if (e.type == SDL_QUIT) {
            world.RequestQuit();
        }
    }
    Render(world);
    m_window->Swap();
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
