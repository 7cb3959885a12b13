#pragma once

#include "engine/Quat.h"
#include "engine/Vec3.h"
#include "engine/tween/RotateMode.h"
#include "engine/tween/TweenDriver.h"

namespace engine {

// Tweens a transform's world or local rotation from Euler angles, in one of the RotateModes.
class RotationDriver final : public TweenDriver {
public:
    RotationDriver(const Vec3& eulerDegrees, RotateMode mode, bool local)
        : m_given(eulerDegrees), m_mode(mode), m_local(local) {}

    void Begin(Object* target, const TweenStartOptions& options) override;
    void Apply(Object* target, float k) override;
    bool Accepts(const TweenValue& value) const override {
        return std::holds_alternative<Vec3>(value);
    }

private:
    Vec3 m_given;
    RotateMode m_mode;
    bool m_local;
    // Fast and the axis-add modes: the start rotation; Fast turns it about m_axis.
    Quat m_start;
    Quat m_end;
    Vec3 m_axis = Vec3::Up();
    float m_angle = 0.0f;
    // FastBeyond360: the Euler numbers; axis-add: the Euler rotation added over the tween.
    Vec3 m_startEuler;
    Vec3 m_endEuler;
};

}  // namespace engine
