/*
 * Runs a world's steps in a loop, by a count of shown frames or by elapsed seconds, and leaves
 * each loop early once the world asks to quit.
 */
#include "engine/HeadlessHost.h"

namespace engine {

void HeadlessHost::StepPaced(World& world) {
    // The first step is unconditional, so a shown frame advances the world at least once.
    world.Step(FrameSeconds);
    for (int i = 1; i < world.GetClock().StepsPerFrame() && !world.QuitRequested(); ++i) {
        world.Step(FrameSeconds);
    }
}

void HeadlessHost::StepFrames(int64_t frames) {
    for (int64_t i = 0; i < frames && !m_world.QuitRequested(); ++i) {
        StepFrame();
    }
}

void HeadlessHost::AdvanceSeconds(double seconds) {
    Clock& clock = m_world.GetClock();
    const double gameEnd = clock.Time() + seconds;
    // Both goals are fixed up front because the time scale may change between frames, switching
    // which clock decides.
    const double realEnd = clock.UnscaledTime() + seconds;
    // The tolerance absorbs float frame deltas summing to a hair under the goal.
    constexpr double Tolerance = 1e-6;
    while (!m_world.QuitRequested()) {
        bool frozen = clock.TimeScale() == 0.0f;
        if (!frozen && clock.Time() + Tolerance >= gameEnd) {
            break;
        }
        if (frozen && clock.UnscaledTime() + Tolerance >= realEnd) {
            break;
        }
        StepFrame();
    }
}

}  // namespace engine
