/*
 * Gives tween code one set of overloads for blending, offsetting and reading values, so it can be
 * written once for float, int, Vec2, Vec3 and Color. Compound types work component by component
 * through the float version, and nothing is clamped, so k outside [0, 1] extrapolates.
 */
#pragma once

#include <cmath>
#include <type_traits>

#include "engine/Color.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/tween/TweenValue.h"

namespace engine {

// The arithmetic tweens need on every value type they animate.
class TweenMath {
public:
    // a at k = 0 and b at k = 1, exactly; beyond 1 it keeps going (incremental loops).
    static float Interpolate(float a, float b, float k) { return a * (1.0f - k) + b * k; }
    // Works in double, since float cannot hold every int above 2^24. Halves round away from zero:
    // 0 to 5 at k = 0.5 gives 3.
    static int Interpolate(int a, int b, float k) {
        return static_cast<int>(
            std::lround(static_cast<double>(a) * (1.0 - k) + static_cast<double>(b) * k));
    }
    static Vec2 Interpolate(const Vec2& a, const Vec2& b, float k) {
        return {Interpolate(a.x, b.x, k), Interpolate(a.y, b.y, k)};
    }
    static Vec3 Interpolate(const Vec3& a, const Vec3& b, float k) {
        return {Interpolate(a.x, b.x, k), Interpolate(a.y, b.y, k), Interpolate(a.z, b.z, k)};
    }
    static Color Interpolate(const Color& a, const Color& b, float k) {
        return {Interpolate(a.r, b.r, k), Interpolate(a.g, b.g, k), Interpolate(a.b, b.b, k),
                Interpolate(a.a, b.a, k)};
    }

    static float Add(float a, float b) { return a + b; }
    static int Add(int a, int b) { return a + b; }
    static Vec2 Add(const Vec2& a, const Vec2& b) { return a + b; }
    static Vec3 Add(const Vec3& a, const Vec3& b) { return a + b; }
    // Alpha is added like the other channels, and sums may leave [0, 1].
    static Color Add(const Color& a, const Color& b) {
        return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
    }

    static Vec3 Round(const Vec3& v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

    // Reads a From(value) argument as V; numbers convert between float and int.
    template <class V>
    static bool Convert(const TweenValue& value, V& out) {
        // Float to int truncates here, so 2.7 becomes 2, unlike the rounding in Interpolate.
        if constexpr (std::is_same_v<V, float> || std::is_same_v<V, int>) {
            if (const float* f = std::get_if<float>(&value)) {
                out = static_cast<V>(*f);
                return true;
            }
            if (const int* i = std::get_if<int>(&value)) {
                out = static_cast<V>(*i);
                return true;
            }
            return false;
        } else {
            // Other types must match exactly; on a mismatch `out` keeps its old value.
            if (const V* v = std::get_if<V>(&value)) {
                out = *v;
                return true;
            }
            return false;
        }
    }
};

}  // namespace engine
