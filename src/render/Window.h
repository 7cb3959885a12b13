#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Result.h"
#include "render/Bitmap.h"
#include "render/Letterbox.h"
#include "render/Viewport.h"

struct SDL_Window;

namespace render {

// The desktop window with its OpenGL 3.3 core context. Resizable and high-DPI aware; the game
// draws into the letterboxed portrait area of the drawable.
class Window {
public:
    struct Settings {
        std::string title = "Toyfront";
        int width = 540;
        int height = 960;
        int minWidth = 270;
        int minHeight = 480;
    };

    // Fails with a message for the user when there is no display or no GL 3.3 context.
    static engine::Result<std::unique_ptr<Window>> Open(const Settings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Drawable size in pixels and window size in points, as of now.
    Letterbox Layout() const;
    // Clears the whole drawable black (the bars around the game area).
    void ClearBars() const;
    void Swap();
    // 1: wait for the display's refresh; 0: as fast as possible. False when the driver
    // refused the mode.
    bool SetVsync(bool on);
    bool ToggleFullscreen();

    // The display's pixel density and refresh rate, when SDL knows them.
    std::optional<float> DisplayDpi() const;
    std::optional<int> RefreshRate() const;

    // The pixels of `area` of the back buffer, top row first.
    Bitmap ReadPixels(const Viewport& area) const;

    // The GL driver's renderer name, and whether it rasterizes in software (Mesa's llvmpipe,
    // softpipe, swrast), where every sample and shadow texel costs CPU time.
    const std::string& RendererName() const { return m_rendererName; }
    bool SoftwareRenderer() const;

    SDL_Window* Handle() const { return m_window; }
    uint32_t Id() const;

private:
    Window() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_ownsVideo = false;
    std::string m_rendererName;
};

}  // namespace render
