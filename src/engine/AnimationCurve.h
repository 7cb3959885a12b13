#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace engine {

// One point of an AnimationCurve: a value at a time, with the slopes the curve has as it
// arrives (inTangent) and leaves (outTangent). An infinite tangent makes the segment a step.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr bool operator==(const Keyframe&) const = default;
};

// A keyframed curve evaluated by cubic Hermite interpolation between neighbouring keys;
// custom easing, fall-off and timing tables use it. Before the first key it holds the first
// value, after the last key the last value.
class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);

    // A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat at both ends: starts and ends with zero slope.
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // Inserts in time order and returns the key's index; a key at the time of an existing
    // one replaces it.
    size_t AddKey(const Keyframe& key);
    size_t AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0.0f, 0.0f}); }
    void RemoveKey(size_t index);
    void Clear() { m_keys.clear(); }

    size_t KeyCount() const { return m_keys.size(); }
    const Keyframe& Key(size_t index) const { return m_keys[index]; }
    const std::vector<Keyframe>& Keys() const { return m_keys; }
    bool Empty() const { return m_keys.empty(); }
    // Time from the first to the last key.
    float Length() const;

    // 0 for a curve without keys.
    float Evaluate(float time) const;

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace engine
