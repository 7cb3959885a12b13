#pragma once

#include <cstdint>

namespace engine {

// Static access to the current world's clock, for game code.
class Time {
public:
    static double GameTime();
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static double UnscaledTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static int64_t FrameCount();
    static float FixedDeltaTime();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Logic frames per frame shown (see Clock::StepsPerFrame).
    static int StepsPerFrame();
    static void SetStepsPerFrame(int steps);
};

}  // namespace engine
