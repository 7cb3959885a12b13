/*
 * Interpolates a value over time through keys with tangents. AddKey keeps the keys sorted with
 * distinct times, which the binary searches and the division in Evaluate rely on. Outside the
 * keyed range the curve holds its end values.
 */
#include "engine/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine {

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) {
    for (const Keyframe& k : keys) {
        AddKey(k);
    }
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times get slope 0 to avoid dividing by zero; the second key then replaces the first,
    // leaving v1.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve{{t0, v0, slope, slope}, {t1, v1, slope, slope}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve{{t0, v0, 0.0f, 0.0f}, {t1, v1, 0.0f, 0.0f}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve{{t0, value, 0.0f, 0.0f}, {t1, value, 0.0f, 0.0f}};
}

size_t AnimationCurve::AddKey(const Keyframe& key) {
    auto it = std::lower_bound(m_keys.begin(), m_keys.end(), key.time,
                               [](const Keyframe& k, float t) { return k.time < t; });
    if (it != m_keys.end() && it->time == key.time) {
        *it = key;
    } else {
        it = m_keys.insert(it, key);
    }
    return static_cast<size_t>(it - m_keys.begin());
}

void AnimationCurve::RemoveKey(size_t index) {
    if (index < m_keys.size()) {
        m_keys.erase(m_keys.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

float AnimationCurve::Length() const {
    return m_keys.empty() ? 0.0f : m_keys.back().time - m_keys.front().time;
}

float AnimationCurve::Evaluate(float time) const {
    if (m_keys.empty()) {
        return 0.0f;
    }
    // Written as a negation so that a NaN time also returns the first value instead of reaching
    // the search.
    if (!(time > m_keys.front().time)) {
        return m_keys.front().value;
    }
    if (time >= m_keys.back().time) {
        return m_keys.back().value;
    }
    // First key after `time`; the segment is [it - 1, it].
    auto it = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(it - 1);
    const Keyframe& b = *it;
    // An infinite tangent makes the segment a step that holds a.value until b's time.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) {
        return a.value;
    }
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    // Cubic Hermite weights; dt scales the tangents from per-second to per-segment. Linear(0, 0,
    // 2, 4) at 0.5 has s = 0.25 and sums 0.5625 + 0.625 - 0.1875 = 1, exactly on the line.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
