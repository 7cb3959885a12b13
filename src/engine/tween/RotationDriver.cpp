/*
 * Turns a transform from a start rotation captured in Begin to an end given in Euler degrees.
 * Begin resolves the start options once and stores either an axis and angle, two sets of Euler
 * numbers, or a base rotation with an amount to add. Apply then picks the stored form that fits
 * the mode and computes the rotation from k alone, so Begin must have run with a target before it.
 */
#include "engine/tween/RotationDriver.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Transform.h"
#include "engine/tween/TweenMath.h"

namespace engine {

namespace {
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

// An angle difference in (-180, 180].
float WrapHalfTurn(float deg) {
    // std::fmod keeps the sign of its input, so both sides need a correction: 270 becomes -90, and
    // -180 becomes 180.
    float d = std::fmod(deg, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}
}  // namespace

void RotationDriver::Begin(Object* target, const TweenStartOptions& options) {
    if (!target) {
        return;
    }
    auto& t = static_cast<Transform&>(*target);
    const Quat current = m_local ? t.LocalRotation() : t.Rotation();
    const Vec3 currentEuler = current.EulerAngles();
    const Vec3* fromValue = options.fromValue ? std::get_if<Vec3>(options.fromValue) : nullptr;

    // The axis-add modes need only a base rotation and the amount to add, so m_endEuler holds that
    // amount here and not an end orientation. Nothing below this block applies to them.
    if (m_mode == RotateMode::WorldAxisAdd || m_mode == RotateMode::LocalAxisAdd) {
        Quat base = fromValue ? Quat::Euler(*fromValue) : current;
        Vec3 add = m_given;
        if (options.from && !fromValue) {
            // Start turned by the whole amount and turn back to where the target is.
            Quat turn = Quat::Euler(add);
            base = m_mode == RotateMode::WorldAxisAdd ? turn * base : base * turn;
            add = -add;
        }
        m_start = base;
        m_endEuler = add;
        return;
    }

    // Relative values are added to the current Euler numbers, not composed as quaternions, so a
    // sum past 360 survives for FastBeyond360.
    const Vec3 given = options.relative ? currentEuler + m_given : m_given;
    Vec3 startEuler = currentEuler;
    Vec3 endEuler = given;
    Quat start = current;
    Quat end = Quat::Euler(given);
    // An explicit start value wins over the plain from flag, which only swaps the current and the
    // given rotation.
    if (fromValue) {
        startEuler = options.relative ? currentEuler + *fromValue : *fromValue;
        start = Quat::Euler(startEuler);
    } else if (options.from) {
        startEuler = given;
        endEuler = currentEuler;
        start = Quat::Euler(given);
        end = current;
    }
    m_startEuler = startEuler;
    m_endEuler = endEuler;
    m_start = start;
    m_end = end;

    // The turn from start to end, taken the short way round.
    Quat delta = (start.Inverse() * end).Normalized();
    // q and -q are the same rotation, but the one with negative w describes the long way. With w =
    // -0.5 the angle would be 240 degrees; negated, it is 120.
    if (delta.w < 0) {
        delta = {-delta.x, -delta.y, -delta.z, -delta.w};
    }
    float half = std::acos(std::clamp(delta.w, -1.0f, 1.0f));
    float s = std::sin(half);
    // Start and end all but coincide, so dividing by s would give a meaningless axis. A zero angle
    // makes the choice of axis irrelevant.
    if (s < 1e-6f) {
        m_angle = 0.0f;
        m_axis = Vec3::Up();
    } else {
        m_angle = 2.0f * half * RadToDeg;
        m_axis = Vec3(delta.x / s, delta.y / s, delta.z / s);
        if (std::abs(delta.w) < 1e-4f) {
            // A half turn is as short either way; rounding must not pick the side. Turn the way
            // the Euler numbers increase (-90 to 90 passes through 0).
            Vec3 numbers(WrapHalfTurn(endEuler.x - startEuler.x),
                         WrapHalfTurn(endEuler.y - startEuler.y),
                         WrapHalfTurn(endEuler.z - startEuler.z));
            if (Vec3::Dot(m_axis, numbers) < 0) {
                m_axis = -m_axis;
            }
        }
    }
}

void RotationDriver::Apply(Object* target, float k) {
    if (!target) {
        return;
    }
    Quat q;
    switch (m_mode) {
        case RotateMode::Fast:
            // The ends use the stored quaternions, so rounding in the axis and angle cannot leave
            // the tween slightly off.
            if (k == 0.0f) {
                q = m_start;
            } else if (k == 1.0f) {
                q = m_end;
            } else {
                q = m_start * Quat::AngleAxis(m_angle * k, m_axis);
            }
            break;
        case RotateMode::FastBeyond360:
            // The numbers are interpolated before they become a quaternion, which is what
            // preserves full turns: 0 to 720 passes 360 at k = 0.5.
            q = Quat::Euler(TweenMath::Interpolate(m_startEuler, m_endEuler, k));
            break;
        case RotateMode::LocalAxisAdd:
            q = m_start * Quat::Euler(m_endEuler * k);
            break;
        // The added turn goes on the left to act about the fixed axes, and on the right, as above,
        // to act about the object's own.
        case RotateMode::WorldAxisAdd:
            q = Quat::Euler(m_endEuler * k) * m_start;
            break;
    }
    auto& t = static_cast<Transform&>(*target);
    if (m_local) {
        t.SetLocalRotation(q);
    } else {
        t.SetRotation(q);
    }
}

}  // namespace engine
