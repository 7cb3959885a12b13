#pragma once

#include <vector>

#include "engine/Quat.h"
#include "engine/Vec3.h"
#include "engine/tween/TransformChannel.h"
#include "engine/tween/TweenDriver.h"

namespace engine {

// Shakes a transform's local position, scale or rotation through random offsets and back to
// exactly its start. The offsets come from engine::Random when the tween starts.
class ShakeDriver final : public TweenDriver {
public:
    struct Settings {
        float duration = 1.0f;
        // Largest offset along each axis.
        Vec3 strength = Vec3::One();
        // Shakes per second.
        int vibrato = 10;
        // How far, in degrees, each shake may turn away from straight back.
        float randomness = 90.0f;
        bool snapping = false;
        // The shakes shrink to nothing by the end.
        bool fadeOut = true;
    };

    ShakeDriver(TransformChannel channel, const Settings& settings);

    void Begin(Object* target, const TweenStartOptions& options) override;
    void Apply(Object* target, float k) override;
    bool Accepts(const TweenValue&) const override { return false; }

private:
    TransformChannel m_channel;
    Settings m_settings;
    std::vector<Vec3> m_points;
    Vec3 m_start;
    Quat m_startRotation;
};

}  // namespace engine
