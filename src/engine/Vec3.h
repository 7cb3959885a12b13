/*
 * Does float arithmetic on three components as a plain value type that starts at zero. The binary
 * operators return new vectors, while the compound ones change the vector in place. Normalized and
 * MoveTowards divide by a length only after testing for a tiny one. Equality compares exact
 * floats.
 */
#pragma once

#include <cmath>

namespace engine {

// A 3D vector in the engine's frame: +x right, +y up, +z forward.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(const Vec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // A length of 1e-6 or less yields the zero vector, so callers cannot count on a unit result.
    // (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    Vec3 Normalized() const {
        float m = Magnitude();
        return m > 1e-6f ? *this / m : Vec3{};
    }

    static constexpr float Dot(const Vec3& a, const Vec3& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    // The order of arguments sets the sign: Right() with Up() gives Forward(), Up() with Right()
    // gives Back().
    static constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 Scale(const Vec3& a, const Vec3& b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    static float Distance(const Vec3& a, const Vec3& b) { return (a - b).Magnitude(); }
    // A t outside 0 to 1 extrapolates: from 2 to 4 with t = 1.5 gives 5.
    static constexpr Vec3 LerpUnclamped(const Vec3& a, const Vec3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) {
        return LerpUnclamped(a, b, t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    // Moves current toward target by at most maxDelta, never overshooting.
    static Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
        Vec3 d = target - current;
        float m = d.Magnitude();
        // The second test matters when maxDelta is zero or negative: it keeps the division below
        // away from a near-zero length. From x = 0 to x = 10 with maxDelta 3 the result is x = 3.
        if (m <= maxDelta || m < 1e-9f) {
            return target;
        }
        return current + d / m * maxDelta;
    }
};

constexpr Vec3 operator*(float s, const Vec3& v) {
    return v * s;
}

}  // namespace engine
