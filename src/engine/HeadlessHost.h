#pragma once

#include <cstdint>

#include "engine/World.h"

namespace engine {

// Drives a world without a window: frames of exactly 1/60 s, so a seeded run repeats.
class HeadlessHost {
public:
    static constexpr float FrameSeconds = 1.0f / 60.0f;

    explicit HeadlessHost(World& world) : m_world(world) {}

    void StepFrame() { m_world.Step(FrameSeconds); }
    void StepFrames(int64_t frames);
    // Steps until `seconds` of game time have passed. While game time is frozen (time scale
    // 0) the wait counts real time instead, so a paused game cannot hang the host.
    void AdvanceSeconds(double seconds);

    World& GetWorld() { return m_world; }

private:
    World& m_world;
};

}  // namespace engine
