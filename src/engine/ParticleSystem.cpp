#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/Log.h"
#include "engine/PerWorld.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
// Set with the quality level of the world.
constinit PerWorld<float> g_qualityDensity{1.0f};

// Counts that land a hair under a whole number through float sums still count as whole.
constexpr double CountSlack = 1e-6;
// A cycle shorter than this would make a looping burst spin forever in one frame.
constexpr double MinCycle = 1e-3;
// Longer steps are cut up, so that each emits a bounded number of particles.
constexpr double MaxStep = 0.1;
}  // namespace

float ParticleSystem::QualityDensity() {
    return g_qualityDensity.Get();
}

void ParticleSystem::SetQualityDensity(float factor) {
    if (!(factor >= 0)) {
        Log::Warning("ParticleSystem: refused a quality density below 0 or not a number");
        return;
    }
    g_qualityDensity = std::min(factor, 1.0f);
}

void ParticleSystem::Play() {
    m_particles.clear();
    // Room for about as many as live at once, so that a played system grows its buffer once
    // and a replayed one not at all.
    const double density = QualityDensity();
    const double alive = std::ceil(static_cast<double>(std::max(0, burst)) * density) +
                         std::ceil(std::max(0.0f, rate) * density * std::max(0.0f, lifetime)) + 1;
    const size_t room =
        static_cast<size_t>(std::clamp(alive, 0.0, static_cast<double>(std::max(0, maxParticles))));
    if (m_particles.capacity() < room) {
        m_particles.reserve(room);
    }
    m_emitting = true;
    m_time = 0;
    m_nextBurst = 0;
    m_emitCarry = 0;
    m_emitted = 0;
    m_rngState = seed;
}

void ParticleSystem::Stop() {
    m_emitting = false;
}

void ParticleSystem::Clear() {
    m_particles.clear();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::OnDisable() {
    // Nothing of an inactive object is drawn; a later enable starts afresh.
    Stop();
    Clear();
}

void ParticleSystem::OnUpdate() {
    Simulate(Time::DeltaTime());
}

float ParticleSystem::NextFloat() {
    // splitmix64: one word of state, and every seed (0 included) gives a full sequence.
    uint64_t z = (m_rngState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) * (1.0f / 16777216.0f);  // [0, 1)
}

Vec3 ParticleSystem::NextDirection(float coneDegrees) {
    // Uniform over the spherical cap: the cosine of the polar angle is uniform.
    float cone = std::clamp(coneDegrees, 0.0f, 180.0f) * std::numbers::pi_v<float> / 180.0f;
    float cosTheta = 1.0f - NextFloat() * (1.0f - std::cos(cone));
    float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    float phi = NextFloat() * 2.0f * std::numbers::pi_v<float>;
    return {sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi)};
}

void ParticleSystem::Advance(Particle& p, float dt) const {
    // Exact for constant acceleration, so the path does not depend on the frame rate.
    p.position += p.velocity * dt;
    p.position.y += 0.5f * gravity * dt * dt;
    p.velocity.y += gravity * dt;
    p.age += dt;
    float t = p.lifetime > 0 ? std::min(p.age / p.lifetime, 1.0f) : 1.0f;
    p.size = size * (1.0f + (endSizeScale - 1.0f) * t);
    p.color = Color::LerpUnclamped(startColor, endColor, t);
}

void ParticleSystem::Emit(const Vec3& origin, const Quat& rotation, float age) {
    if (static_cast<int>(m_particles.size()) >= maxParticles) {
        return;
    }
    Particle p;
    Vec3 direction = NextDirection(coneAngle);
    Vec3 offset;
    if (radius > 0) {
        offset = NextDirection(180.0f) * (radius * std::cbrt(NextFloat()));
    }
    float s = speed;
    if (speedVariation > 0) {
        s *= 1.0f - std::clamp(speedVariation, 0.0f, 1.0f) * NextFloat();
    }
    p.position = origin + rotation * offset;
    p.velocity = rotation * direction * s;
    p.lifetime = lifetime;
    ++m_emitted;
    if (age >= p.lifetime) {
        return;  // born and gone within one step
    }
    Advance(p, age);
    m_particles.push_back(p);
}

void ParticleSystem::Simulate(float deltaTime) {
    if (!(deltaTime > 0) || !std::isfinite(deltaTime)) {
        return;
    }
    double remaining = deltaTime;
    // Whatever is emitted before the last lifetime of a long step is dead by its end.
    if (remaining > lifetime + MaxStep) {
        FastForward(remaining - lifetime);
        remaining = lifetime;
    }
    while (remaining > 0) {
        double step = std::min(remaining, MaxStep);
        Step(step);
        remaining -= step;
    }
}

void ParticleSystem::FastForward(double seconds) {
    m_particles.clear();
    const double start = m_time;
    const double end = m_time + seconds;
    m_time = end;
    if (!m_emitting) {
        return;
    }
    const double cycle = std::max<double>(duration, MinCycle);
    const double emitEnd = looping ? end : std::min(end, cycle);
    const float density = QualityDensity();
    double made = 0;
    if (m_nextBurst < emitEnd) {
        double bursts = looping ? std::ceil((emitEnd - m_nextBurst) / cycle) : 1;
        made += bursts * static_cast<double>(std::lround(static_cast<double>(burst) * density));
        m_nextBurst =
            looping ? m_nextBurst + bursts * cycle : std::numeric_limits<double>::infinity();
    }
    const double perSecond = static_cast<double>(rate) * density;
    if (perSecond > 0 && emitEnd > start) {
        m_emitCarry += perSecond * (emitEnd - start);
        double owed = std::floor(m_emitCarry + CountSlack);
        m_emitCarry = std::max(0.0, m_emitCarry - owed);
        made += owed;
    }
    m_emitted = static_cast<int>(
        std::min(m_emitted + made, static_cast<double>(std::numeric_limits<int>::max())));
    if (!looping && m_time >= cycle) {
        m_emitting = false;
    }
}

void ParticleSystem::Step(double deltaTime) {
    const float dt = static_cast<float>(deltaTime);
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        if (p.age + dt >= p.lifetime) {
            continue;
        }
        Advance(p, dt);
        m_particles[kept++] = p;
    }
    m_particles.resize(kept);
    const double start = m_time;
    const double end = m_time + deltaTime;
    m_time = end;
    if (!m_emitting) {
        return;
    }

    Vec3 origin;
    Quat rotation;
    if (Owner()) {
        origin = GetTransform().Position();
        rotation = GetTransform().Rotation();
    }
    const double cycle = std::max<double>(duration, MinCycle);
    const double emitEnd = looping ? end : std::min(end, cycle);
    const float density = QualityDensity();
    auto ageAtEnd = [end](double emittedAt) {
        return static_cast<float>(std::max(0.0, end - emittedAt));
    };

    const long count = std::lround(static_cast<double>(burst) * density);
    while (m_nextBurst < emitEnd) {
        for (long i = 0; i < count; ++i) {
            Emit(origin, rotation, ageAtEnd(m_nextBurst));
        }
        m_nextBurst = looping ? m_nextBurst + cycle : std::numeric_limits<double>::infinity();
    }

    const double perSecond = static_cast<double>(rate) * density;
    if (perSecond > 0 && emitEnd > start) {
        m_emitCarry += perSecond * (emitEnd - start);
        int due = static_cast<int>(std::floor(m_emitCarry + CountSlack));
        m_emitCarry = std::max(0.0, m_emitCarry - due);
        // Spread over the step at the times they fell due, so a stream looks the same at any
        // frame rate.
        for (int i = 0; i < due; ++i) {
            double emittedAt = emitEnd - (m_emitCarry + (due - 1 - i)) / perSecond;
            Emit(origin, rotation, ageAtEnd(std::max(emittedAt, start)));
        }
    }

    if (!looping && m_time >= cycle) {
        m_emitting = false;
    }
}

}  // namespace engine
