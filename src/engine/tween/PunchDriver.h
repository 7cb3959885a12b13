#pragma once

#include "engine/Quat.h"
#include "engine/Vec3.h"
#include "engine/tween/TransformChannel.h"
#include "engine/tween/TweenDriver.h"

namespace engine {

// Kicks a transform's local position, scale or rotation toward `punch` and lets it swing back
// and forth around its start, dying out to rest exactly at the start.
class PunchDriver final : public TweenDriver {
public:
    // vibrato: swings over the tween; elasticity: how far each swing goes past the start
    // (0: never, 1: as far as the swing before).
    PunchDriver(TransformChannel channel, const Vec3& punch, int vibrato, float elasticity);

    void Begin(Object* target, const TweenStartOptions& options) override;
    void Apply(Object* target, float k) override;
    bool Accepts(const TweenValue&) const override { return false; }

private:
    TransformChannel m_channel;
    Vec3 m_punch;
    int m_vibrato;
    float m_elasticity;
    Vec3 m_start;
    Quat m_startRotation;
};

}  // namespace engine
