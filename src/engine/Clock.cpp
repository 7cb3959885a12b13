#include "engine/Clock.h"

#include <algorithm>

namespace engine {

void Clock::BeginFrame(float unscaledDelta) {
    m_unscaledDeltaTime = std::clamp(unscaledDelta, 0.0f, MaxDeltaTime);
    m_deltaTime = m_unscaledDeltaTime * m_timeScale;
    m_unscaledTime += m_unscaledDeltaTime;
    m_time += m_deltaTime;
    m_fixedAccumulator += m_deltaTime;
    ++m_frameCount;
}

int Clock::TakeFixedSteps() {
    // A small epsilon keeps 60 Hz frames from drifting a step late through rounding.
    int steps = 0;
    while (m_fixedAccumulator + 1e-9 >= FixedDeltaTime) {
        m_fixedAccumulator -= FixedDeltaTime;
        ++steps;
    }
    return steps;
}

void Clock::BeginFixedStep() {
    m_inFixedStep = true;
    m_fixedTime += FixedDeltaTime;
}

void Clock::EndFixedStep() {
    m_inFixedStep = false;
}

}  // namespace engine
