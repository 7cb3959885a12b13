#include "engine/Screen.h"

#include <string>

#include "engine/Log.h"
#include "engine/WorldContext.h"

namespace engine {

namespace {
struct ScreenState {
    int width = Screen::DefaultWidth;
    int height = Screen::DefaultHeight;
    float dpi = Screen::DefaultDpi;
    int refreshRate = Screen::DefaultRefreshRate;
};

// Each world has its own screen: the host of a world sets it, and two worlds can differ.
ScreenState& State() {
    return WorldContext::Current().Get<ScreenState>();
}
}  // namespace

int Screen::Width() {
    return State().width;
}
int Screen::Height() {
    return State().height;
}
Vec2 Screen::Size() {
    return {static_cast<float>(State().width), static_cast<float>(State().height)};
}
float Screen::Dpi() {
    return State().dpi;
}
int Screen::RefreshRate() {
    return State().refreshRate;
}

void Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        Log::Error("Screen resolution " + std::to_string(width) + "x" + std::to_string(height) +
                   " refused: both sides must be positive");
        return;
    }
    State().width = width;
    State().height = height;
}

void Screen::SetDpi(float dpi) {
    // Written as a negated test so that NaN is refused too.
    if (!(dpi > 0.0f)) {
        Log::Error("Screen dpi " + std::to_string(dpi) + " refused: it must be positive");
        return;
    }
    State().dpi = dpi;
}

void Screen::SetRefreshRate(int hz) {
    if (hz <= 0) {
        Log::Error("Screen refresh rate " + std::to_string(hz) + " refused: it must be positive");
        return;
    }
    State().refreshRate = hz;
}

void Screen::Reset() {
    State() = ScreenState{};
}

}  // namespace engine
