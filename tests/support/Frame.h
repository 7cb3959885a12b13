#pragma once

// One frame of the fixed 60 Hz step, for tests that step a world by hand.
inline constexpr float Frame = 1.0f / 60.0f;
// The same frame as a double, for tests that sum the time of timed screens as the host does.
inline constexpr double FrameTime = Frame;
