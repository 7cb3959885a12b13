/*
 * Swings one channel of a transform around the value it had when the tween began. Begin has to run
 * first, because it stores the start that Apply adds its offset to. Apply never reads the
 * transform back, so offsets do not pile up from frame to frame.
 */
#include "engine/tween/PunchDriver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Transform.h"

namespace engine {

PunchDriver::PunchDriver(TransformChannel channel, const Vec3& punch, int vibrato, float elasticity)
    : m_channel(channel),
      m_punch(punch),
      m_vibrato(std::max(1, vibrato)),
      m_elasticity(std::clamp(elasticity, 0.0f, 1.0f)) {}

void PunchDriver::Begin(Object* target, const TweenStartOptions&) {
    if (!target) {
        return;
    }
    auto& t = static_cast<Transform&>(*target);
    m_start = m_channel == TransformChannel::Scale ? t.LocalScale() : t.LocalPosition();
    m_startRotation = t.LocalRotation();
}

void PunchDriver::Apply(Object* target, float k) {
    if (!target) {
        return;
    }
    // Loops of a punch all look the same: only the position inside the loop counts.
    float f = k - std::floor(k);
    Vec3 offset;
    if (f > 0.0f) {
        float swing =
            std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(m_vibrato) * f);
        if (swing < 0.0f) {
            swing *= m_elasticity;
        }
        // With vibrato 1, f = 0.25 gives 0.75 * punch; f = 0.75 gives -0.25 * elasticity * punch,
        // so elasticity scales only the swings past the start.
        offset = m_punch * ((1.0f - f) * swing);
    }
    auto& t = static_cast<Transform&>(*target);
    switch (m_channel) {
        case TransformChannel::Position:
            t.SetLocalPosition(m_start + offset);
            break;
        case TransformChannel::Scale:
            t.SetLocalScale(m_start + offset);
            break;
        case TransformChannel::Rotation:
            // Multiplying on the right turns about the start rotation's own axes.
            t.SetLocalRotation(f > 0.0f ? m_startRotation * Quat::Euler(offset) : m_startRotation);
            break;
    }
}

}  // namespace engine
