#include "engine/CameraShake.h"

#include <cmath>
#include <cstdint>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/World.h"

namespace engine {

namespace {

// Gradient in [-1, 1] at an integer lattice point of a channel.
float Gradient(int64_t cell, int channel) {
    uint64_t h = static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ull +
                 static_cast<uint64_t>(channel + 1) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<float>(h >> 40) / static_cast<float>(1u << 23) - 1.0f;
}

}  // namespace

void CameraShake::Shake(float intensity, float duration) {
    // Outside a scene there is no clock to fade the shake by.
    if (!Owner() || !Owner()->IsLive() || IsShaking() || intensity <= 0 || duration <= 0) {
        return;
    }
    m_intensity = intensity;
    m_duration = duration;
    m_start = Now();
}

bool CameraShake::IsShaking() const {
    return m_duration > 0 && Elapsed() < m_duration;
}

float CameraShake::Amplitude() const {
    if (!IsShaking()) {
        return 0;
    }
    float left = 1.0f - static_cast<float>(Elapsed()) / m_duration;
    return left > 0 ? m_intensity * left : 0.0f;
}

Vec3 CameraShake::PositionNoise() const {
    return NoiseVector(0) * (Amplitude() * positionGain);
}

Vec3 CameraShake::RotationNoise() const {
    return NoiseVector(3) * (Amplitude() * rotationGain);
}

Vec3 CameraShake::NoiseVector(int firstChannel) const {
    if (!IsShaking()) {
        return Vec3::Zero();
    }
    // Timed from the request, so every shake of the same size plays the same way.
    double t = Elapsed() * frequency;
    return {Noise(t, firstChannel), Noise(t, firstChannel + 1), Noise(t, firstChannel + 2)};
}

float CameraShake::Noise(double time, int channel) {
    // One-dimensional gradient noise; the per-channel phase keeps the axes from resting at
    // the same instants.
    double x = time + 0.618 * channel;
    double cell = std::floor(x);
    float f = static_cast<float>(x - cell);
    auto i = static_cast<int64_t>(cell);
    float a = Gradient(i, channel) * f;
    float b = Gradient(i + 1, channel) * (f - 1.0f);
    float u = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
    // The raw noise stays within [-0.5, 0.5]; scale it to the unit range.
    float n = 2.0f * (a + (b - a) * u);
    return n < -1.0f ? -1.0f : (n > 1.0f ? 1.0f : n);
}

double CameraShake::Now() const {
    if (Owner() && Owner()->GetScene()) {
        return Owner()->GetScene()->GetWorld().GetClock().Time();
    }
    World* world = World::TryCurrent();
    return world ? world->GetClock().Time() : 0.0;
}

}  // namespace engine
