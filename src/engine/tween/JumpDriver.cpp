/*
 * Takes the point on the straight line from Start() to End() at k, adds the hop's lift to y and
 * hands the result to Write, which sets the world position.
 */
#include "engine/tween/JumpDriver.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"

namespace engine {

JumpDriver::JumpDriver(const Vec3& end, float power, int jumps, bool snapping)
    : ValueDriver<Vec3>(end), m_power(power), m_jumps(std::max(1, jumps)), m_snapping(snapping) {}

void JumpDriver::Apply(Object* target, float k) {
    Vec3 p = TweenMath::Interpolate(Start(), End(), k);
    if (k > 0.0f) {
        // Each hop is a parabola over its share of the way, peaking at m_power.
        float hops = k * static_cast<float>(m_jumps);
        // f is the position inside the current hop: with 2 jumps, k = 0.25 gives f = 0.5 and the
        // full lift, k = 1 gives f = 0 and none.
        float f = hops - std::floor(hops);
        p.y += m_power * 4.0f * f * (1.0f - f);
    }
    Write(target, m_snapping ? TweenMath::Round(p) : p);
}

Vec3 JumpDriver::Read(Object* target) {
    return target ? static_cast<Transform&>(*target).Position() : Vec3{};
}

void JumpDriver::Write(Object* target, const Vec3& value) {
    if (target) {
        static_cast<Transform&>(*target).SetPosition(value);
    }
}

}  // namespace engine
