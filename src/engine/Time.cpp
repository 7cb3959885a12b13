/*
 * Forwards to the clock of World::Current(), looked up anew on every call, so nothing is stored
 * here and results follow whichever world is current; only the fixed step comes from the Clock
 * class itself.
 */
#include "engine/Time.h"

#include "engine/World.h"

namespace engine {

double Time::GameTime() {
    return World::Current().GetClock().Time();
}
float Time::DeltaTime() {
    return World::Current().GetClock().DeltaTime();
}
float Time::UnscaledDeltaTime() {
    return World::Current().GetClock().UnscaledDeltaTime();
}
double Time::UnscaledTime() {
    return World::Current().GetClock().UnscaledTime();
}
float Time::TimeScale() {
    return World::Current().GetClock().TimeScale();
}
void Time::SetTimeScale(float scale) {
    World::Current().GetClock().SetTimeScale(scale);
}
int64_t Time::FrameCount() {
    return World::Current().GetClock().FrameCount();
}
// Needs no current world, unlike the other calls, because the value is a static member shared by
// all clocks.
float Time::FixedDeltaTime() {
    return Clock::FixedDeltaTime;
}
int Time::TargetFrameRate() {
    return World::Current().GetClock().TargetFrameRate();
}
void Time::SetTargetFrameRate(int fps) {
    World::Current().GetClock().SetTargetFrameRate(fps);
}
int Time::StepsPerFrame() {
    return World::Current().GetClock().StepsPerFrame();
}
void Time::SetStepsPerFrame(int steps) {
    World::Current().GetClock().SetStepsPerFrame(steps);
}

}  // namespace engine
