#pragma once

#include <cstdint>

namespace engine {

// Game time and real time of the running world.
class Clock {
public:
    static constexpr float FixedDeltaTime = 0.02f;
    // A frame longer than this (a stall, a debugger) counts as this long.
    static constexpr float MaxDeltaTime = 1.0f / 3.0f;

    // Starts a frame that took `unscaledDelta` seconds of real time.
    void BeginFrame(float unscaledDelta);
    // The number of fixed steps the game time owes; consumes them.
    int TakeFixedSteps();
    void BeginFixedStep();
    void EndFixedStep();

    // Game time: scaled, frozen at time scale 0.
    double Time() const { return m_inFixedStep ? m_fixedTime : m_time; }
    float DeltaTime() const { return m_inFixedStep ? FixedDeltaTime : m_deltaTime; }
    // Real time since start, and this frame's real duration.
    double UnscaledTime() const { return m_unscaledTime; }
    float UnscaledDeltaTime() const { return m_unscaledDeltaTime; }
    double FixedTime() const { return m_fixedTime; }

    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale < 0 ? 0 : scale; }
    int64_t FrameCount() const { return m_frameCount; }
    // Frames per second the host should pace to; -1 leaves it to the host.
    int TargetFrameRate() const { return m_targetFrameRate; }
    void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }
    bool InFixedStep() const { return m_inFixedStep; }
    // Logic frames a host runs for each frame it shows. Above 1 the game runs fast: every
    // frame is still one of the host's fixed length, so it plays the same game, only sooner,
    // and the time scale stays the game's own. 1 by default.
    static constexpr int MaxStepsPerFrame = 2000;
    int StepsPerFrame() const { return m_stepsPerFrame; }
    void SetStepsPerFrame(int steps) {
        m_stepsPerFrame = steps < 1 ? 1 : steps > MaxStepsPerFrame ? MaxStepsPerFrame : steps;
    }

private:
    double m_time = 0;
    double m_unscaledTime = 0;
    double m_fixedTime = 0;
    double m_fixedAccumulator = 0;
    float m_deltaTime = 0;
    float m_unscaledDeltaTime = 0;
    float m_timeScale = 1;
    int64_t m_frameCount = 0;
    int m_targetFrameRate = -1;
    int m_stepsPerFrame = 1;
    bool m_inFixedStep = false;
};

}  // namespace engine
