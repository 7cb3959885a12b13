#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/World.h"

namespace engine {

// Drives a world without a window: frames of exactly 1/60 s, so a seeded run repeats.
class HeadlessHost {
public:
    static constexpr float FrameSeconds = 1.0f / 60.0f;

    // afterFrame runs after every step: a window draws and presents the frame there.
    explicit HeadlessHost(World& world, std::function<void()> afterFrame = nullptr)
        : m_world(world), m_afterFrame(std::move(afterFrame)) {}

    void StepFrame() {
        StepPaced(m_world);
        if (m_afterFrame) {
            m_afterFrame();
        }
    }
    // The logic of one frame shown: as many frames of FrameSeconds as the world's pace asks
    // (Clock::StepsPerFrame), read again after each, since the game may end a fast-forward
    // in the middle.
    static void StepPaced(World& world);
    void StepFrames(int64_t frames);
    // Steps until `seconds` of game time have passed. While game time is frozen (time scale
    // 0) the wait counts real time instead, so a paused game cannot hang the host.
    void AdvanceSeconds(double seconds);

    World& GetWorld() { return m_world; }

private:
    World& m_world;
    std::function<void()> m_afterFrame;
};

}  // namespace engine
