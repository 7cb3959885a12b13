#pragma once

#include <cstdint>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Quat.h"
#include "engine/Vec3.h"

namespace engine {

// An emitter and its live particles, simulated on its own fixed-seed generator so that every
// play of the same system looks the same; a renderer draws Particles().
//
// Particles live in world space: they are emitted at the object's world position, in
// directions turned by its world rotation, and do not follow the object afterwards.
class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    // One live particle, as a renderer draws it.
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0;
        Color color;
    };

    // Length of one emission cycle, in seconds; a looping system starts a new cycle each time.
    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = true;

    // Emission.
    float rate = 20.0f;  // particles per second while emitting
    int burst = 0;       // particles emitted at once at the start of each cycle
    int maxParticles = 1000;
    // Shape: directions within a cone around the object's up axis (half-angle in degrees, 180
    // is every direction); start points inside a sphere of this radius.
    float coneAngle = 180.0f;
    float radius = 0.0f;

    // Each particle.
    float lifetime = 1.0f;
    float speed = 2.0f;
    // Up to this fraction of the speed is drawn away at random: speed × [1 − v, 1].
    float speedVariation = 0.0f;
    float size = 0.2f;
    // Size at the end of life, relative to `size`; the size changes linearly with age.
    float endSizeScale = 1.0f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    // Vertical acceleration in units per second squared; negative pulls down.
    float gravity = 0.0f;
    // Every Play() restarts the generator from this seed.
    uint32_t seed = 1;

    // Restarts: clears the particles, rewinds the clock and the generator.
    void Play();
    // Stops emitting; the live particles run out their lifetimes.
    void Stop();
    // Removes every live particle at once.
    void Clear();
    // Emitting, or particles of it still alive.
    bool IsPlaying() const { return m_emitting || !m_particles.empty(); }
    bool IsEmitting() const { return m_emitting; }
    // Seconds simulated since play started.
    float PlayTime() const { return static_cast<float>(m_time); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    // Particles emitted since play started, those that died included.
    int EmittedCount() const { return m_emitted; }

    // Advances the particles and the emission by `deltaTime` seconds. The frame calls it with
    // the game's delta time; tests and tools may drive it directly, with steps of any length.
    void Simulate(float deltaTime);

    // Share of every burst and rate that is emitted, in [0, 1]; lower quality levels set it
    // below 1 to thin every effect out at once.
    static float QualityDensity();
    static void SetQualityDensity(float factor);

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

private:
    // One step of at most a tenth of a second.
    void Step(double deltaTime);
    // Skips `seconds` that no particle alive at their end was emitted in: counts what would
    // have been emitted, makes none.
    void FastForward(double seconds);
    // Emits one particle that was due `age` seconds ago.
    void Emit(const Vec3& origin, const Quat& rotation, float age);
    // Moves a particle on by `dt` seconds and updates its look for its new age.
    void Advance(Particle& p, float dt) const;
    float NextFloat();
    Vec3 NextDirection(float coneDegrees);

    std::vector<Particle> m_particles;
    bool m_emitting = false;
    double m_time = 0;
    // Time of the next cycle's burst, and the fraction of a rate particle owed so far.
    double m_nextBurst = 0;
    double m_emitCarry = 0;
    int m_emitted = 0;
    uint64_t m_rngState = 0;
};

}  // namespace engine
