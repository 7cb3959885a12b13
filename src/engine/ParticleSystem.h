#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

// An emitter a renderer can draw: how long it plays, whether it loops, and what it emits.
class ParticleSystem : public Cloneable<ParticleSystem> {
public:
    float duration = 1.0f;
    bool looping = false;
    bool playOnAwake = true;
    // Emission settings.
    float rate = 20.0f;  // particles per second
    int burst = 0;       // particles emitted at once when play starts
    float lifetime = 1.0f;
    float speed = 2.0f;
    float size = 0.2f;
    Color startColor = Color::White();
    Color endColor{1, 1, 1, 0};
    float gravity = 0.0f;

    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    // Seconds since play started.
    float PlayTime() const { return m_time; }

    void OnEnable() override;
    void OnUpdate() override;

private:
    bool m_playing = false;
    float m_time = 0;
};

}  // namespace engine
