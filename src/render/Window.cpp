/*
 * Opens an SDL window with an OpenGL context and wraps the calls made on it. Open acquires the
 * video subsystem, the window and the context in that order, recording each on the object as it
 * goes, so an early error return lets the destructor release just what was obtained. The remaining
 * methods rely on Open having succeeded. Sizes are asked of SDL at each call, so a resize or a
 * move to another display needs no bookkeeping here.
 */
#include "render/Window.h"

#include <SDL.h>

#include <cstring>

#include "render/Gl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// WebGL names every renderer alike; the driver behind it (SwiftShader, a phone's GPU) comes
// through an extension, where the browser offers it.
EM_JS(void, toyfront_webgl_renderer, (char* out, int size), {
    var gl = GLctx;
    var ext = gl && gl.getExtension("WEBGL_debug_renderer_info");
    var name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : "";
    stringToUTF8(String(name || ""), out, size);
});
#endif

namespace render {

namespace {
// Adds the display hint to failures met before a window exists; context and version errors word
// their own message.
engine::Error NoWindow(const std::string& why) {
    return engine::Error{"cannot open a window: " + why +
                         ". Is a display available (DISPLAY)? Headless play: toyfront script FILE"};
}
}  // namespace

engine::Result<std::unique_ptr<Window>> Window::Open(const Settings& settings) {
    std::unique_ptr<Window> w(new Window());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return NoWindow(SDL_GetError());
    }
    // Set only once the subsystem has started, so the destructor does not quit one that this
    // object never initialised.
    w->m_ownsVideo = true;
    // Without a display SDL falls back to drivers that draw nowhere; a game nobody can see is
    // not what the player asked for, unless they chose that driver themselves.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A player who named the fallback driver, in any letter case, passes the check below.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(chosen && SDL_strcasecmp(chosen, driver) == 0)) {
        return NoWindow(std::string("no display found (SDL fell back to its ") + driver +
                        " driver)");
    }
#ifdef __EMSCRIPTEN__
    // WebGL 2, which is OpenGL ES 3.0.
    constexpr int NeedMajor = 3;
    constexpr int NeedMinor = 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    constexpr int NeedMajor = 3;
    constexpr int NeedMinor = 3;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    // SDL reads these attributes while creating the window and context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, NeedMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, NeedMinor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The 3D renderer multisamples off-screen; the default framebuffer only receives the
    // resolved image and the UI.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    w->m_window = SDL_CreateWindow(
        settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
        settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->m_window) {
        return NoWindow(SDL_GetError());
    }
    SDL_SetWindowMinimumSize(w->m_window, settings.minWidth, settings.minHeight);
    // SDL also makes the new context current, which the glGetString call below depends on.
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context) {
        return engine::Error{std::string("cannot open a window: no OpenGL 3.3 core context (") +
                             SDL_GetError() + ")"};
    }
    int major = 0;
    int minor = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    // Checks the version actually obtained. Folding it into one number makes 3.2 count as 32 and
    // fail against 33, while 4.1 counts as 41 and passes.
    if (major * 10 + minor < NeedMajor * 10 + NeedMinor) {
        return engine::Error{"cannot open a window: the driver offers OpenGL " +
                             std::to_string(major) + "." + std::to_string(minor) +
                             ", the game needs " + std::to_string(NeedMajor) + "." +
                             std::to_string(NeedMinor)};
    }
    // On null the name stays empty, and SoftwareRenderer then answers false.
    if (const GLubyte* name = glGetString(GL_RENDERER)) {
        w->m_rendererName = reinterpret_cast<const char*>(name);
    }
#ifdef __EMSCRIPTEN__
    char unmasked[256] = {};
    toyfront_webgl_renderer(unmasked, sizeof unmasked);
    // An empty answer means the browser withheld the name, so the one from glGetString stays.
    if (unmasked[0] != '\0') {
        w->m_rendererName = unmasked;
    }
#endif
    return w;
}

bool Window::SoftwareRenderer() const {
    // SwiftShader: a browser's software WebGL.
    for (const char* software :
         {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"}) {
        // Matches part of the name, case-sensitively, since drivers add details such as versions
        // around it.
        if (m_rendererName.find(software) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Releases in reverse order of Open: the context before its window, the video subsystem last. Each
// step is skipped if Open did not get that far.
Window::~Window() {
    if (m_context) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
    if (m_ownsVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

uint32_t Window::Id() const {
    return SDL_GetWindowID(m_window);
}

// The two sizes differ on high-DPI displays: at scale 2, a 540 x 960 window has a 1080 x 1920
// drawable.
Letterbox Window::Layout() const {
    int dw = 0;
    int dh = 0;
    int ww = 0;
    int wh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    SDL_GetWindowSize(m_window, &ww, &wh);
    return Letterbox(dw, dh, ww, wh);
}

void Window::ClearBars() const {
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    // glClear honours the scissor box, so a leftover one would keep the bars from clearing. The
    // scissor stays off and the viewport stays on the whole drawable afterwards, so later drawing
    // must set its own.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, dw, dh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Window::Swap() {
    SDL_GL_SwapWindow(m_window);
}

bool Window::SetVsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

bool Window::ToggleFullscreen() {
    // The desktop flag shares a bit with plain fullscreen, so the whole mask is compared rather
    // than tested for non-zero.
    bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                SDL_WINDOW_FULLSCREEN_DESKTOP;
    return SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

std::optional<float> Window::DisplayDpi() const {
    float ddpi = 0;
    int display = SDL_GetWindowDisplayIndex(m_window);
    // A density of zero or less counts as unknown, as does a window on no known display.
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) {
        return std::nullopt;
    }
    return ddpi;
}

std::optional<int> Window::RefreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(m_window);
    // SDL reports 0 for an unspecified rate, which must not reach callers as a real one.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
        return std::nullopt;
    }
    return mode.refresh_rate;
}

// Call before Swap: the back buffer's contents are undefined once it has been presented.
Bitmap Window::ReadPixels(const Viewport& area) const {
    Bitmap image(area.width, area.height);
    if (image.Empty()) {
        return image;
    }
    std::vector<uint8_t> rows(image.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL_BACK belongs to the default framebuffer, so that one must be bound for reading.
    glReadBuffer(GL_BACK);
    glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL's rows run bottom-up; the bitmap's top-down.
    const size_t stride = static_cast<size_t>(area.width) * 4;
    for (int y = 0; y < area.height; ++y) {
        // Copies rows in mirrored order: at height 3, row 0 comes from GL row 2 and row 1 from row
        // 1.
        std::memcpy(&image.rgba[stride * y], &rows[stride * (area.height - 1 - y)], stride);
    }
    return image;
}

}  // namespace render
