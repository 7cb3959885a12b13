#pragma once

#include "engine/Vec2.h"

namespace engine {

// The device screen as the host reports it to the current world; layout and camera framing
// read it. Each world starts at the defaults.
class Screen {
public:
    static constexpr int DefaultWidth = 1080;
    static constexpr int DefaultHeight = 1920;
    static constexpr float DefaultDpi = 420.0f;
    static constexpr int DefaultRefreshRate = 60;

    // Size in pixels.
    static int Width();
    static int Height();
    static Vec2 Size();
    static float Dpi();
    static int RefreshRate();

    // Host side. A non-positive value is refused with a log line and the old value kept.
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);
    static void SetRefreshRate(int hz);
    // Back to the defaults; for hosts starting over and for tests.
    static void Reset();
};

}  // namespace engine
