/*
 * Moves one channel of a transform along a path of random offsets that leaves its start and
 * returns to it. Begin captures the start and draws all the offsets; Apply only interpolates
 * between them. The same k therefore gives the same pose until Begin runs again and draws a new
 * path. Offsets are added to the captured start, not to the current value, so they do not
 * accumulate.
 */
#include "engine/tween/ShakeDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/tween/TweenMath.h"

namespace engine {

namespace {
// Draws again when the point lies within 0.01 of the centre, where normalizing would be
// unreliable.
Vec3 RandomDirection() {
    for (;;) {
        Vec3 p = Random::InsideUnitSphere();
        if (p.SqrMagnitude() > 1e-4f) {
            return p.Normalized();
        }
    }
}

// A unit axis at right angles to `dir`.
Vec3 RandomPerpendicular(const Vec3& dir) {
    // A direction nearly parallel to dir gives a cross product near zero, so another one is drawn.
    // dir must not be zero, or no draw could ever pass.
    for (;;) {
        Vec3 axis = Vec3::Cross(dir, RandomDirection());
        if (axis.SqrMagnitude() > 1e-4f) {
            return axis.Normalized();
        }
    }
}
}  // namespace

ShakeDriver::ShakeDriver(TransformChannel channel, const Settings& settings)
    : m_channel(channel), m_settings(settings) {
    m_settings.vibrato = std::max(1, m_settings.vibrato);
    m_settings.randomness = std::clamp(m_settings.randomness, 0.0f, 180.0f);
}

void ShakeDriver::Begin(Object* target, const TweenStartOptions&) {
    if (!target) {
        return;
    }
    auto& t = static_cast<Transform&>(*target);
    m_start = m_channel == TransformChannel::Scale ? t.LocalScale() : t.LocalPosition();
    m_startRotation = t.LocalRotation();

    // vibrato is a rate, so the number of points depends on the duration: 10 per second over 0.5
    // seconds gives 5. Very short shakes still get one.
    const float shakes = std::round(static_cast<float>(m_settings.vibrato) * m_settings.duration);
    const int count = std::max(1, static_cast<int>(shakes));
    m_points.clear();
    m_points.reserve(static_cast<size_t>(count));
    Vec3 dir = RandomDirection();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Roughly back the other way, turned by up to `randomness` degrees.
            float turn = Random::Range(-m_settings.randomness, m_settings.randomness);
            dir = (Quat::AngleAxis(turn, RandomPerpendicular(dir)) * -dir).Normalized();
        }
        // With 4 points the amplitudes are 1, 0.75, 0.5 and 0.25; the path back to the start
        // completes the fade.
        float amplitude =
            m_settings.fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
        m_points.push_back(Vec3::Scale(dir * amplitude, m_settings.strength));
    }
}

void ShakeDriver::Apply(Object* target, float k) {
    if (!target) {
        return;
    }
    // The path runs start, each shake point, start; loops repeat it.
    float f = k - std::floor(k);
    Vec3 offset;
    if (f > 0.0f && !m_points.empty()) {
        const size_t n = m_points.size();
        // n points make n + 1 segments, as the start is at both ends. With n = 4, f = 0.5 gives
        // seg = 2.5, halfway from m_points[1] to m_points[2].
        float seg = f * static_cast<float>(n + 1);
        // Rounding can lift seg to n + 1 when f is just below 1; the limit keeps the index inside
        // the points.
        size_t i = std::min(static_cast<size_t>(seg), n);
        float u = seg - static_cast<float>(i);
        Vec3 a = i == 0 ? Vec3{} : m_points[i - 1];
        Vec3 b = i == n ? Vec3{} : m_points[i];
        offset = TweenMath::Interpolate(a, b, u);
    }
    auto& t = static_cast<Transform&>(*target);
    switch (m_channel) {
        case TransformChannel::Position: {
            Vec3 p = m_start + offset;
            t.SetLocalPosition(m_settings.snapping ? TweenMath::Round(p) : p);
            break;
        }
        case TransformChannel::Scale: {
            Vec3 s = m_start + offset;
            t.SetLocalScale(m_settings.snapping ? TweenMath::Round(s) : s);
            break;
        }
        case TransformChannel::Rotation:
            // Rotation snaps the offset in whole degrees, whereas position and scale snap the
            // final value.
            if (m_settings.snapping) {
                offset = TweenMath::Round(offset);
            }
            // A zero offset writes the stored start itself, without a multiplication that could
            // round it.
            t.SetLocalRotation(offset == Vec3{} ? m_startRotation
                                                : m_startRotation * Quat::Euler(offset));
            break;
    }
}

}  // namespace engine
