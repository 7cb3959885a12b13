#include "engine/ParticleSystem.h"

#include "engine/Time.h"

namespace engine {

void ParticleSystem::Play() {
    m_playing = true;
    m_time = 0;
}

void ParticleSystem::Stop() { m_playing = false; }

void ParticleSystem::OnEnable() {
    if (playOnAwake) {
        Play();
    }
}

void ParticleSystem::OnUpdate() {
    if (!m_playing) {
        return;
    }
    m_time += Time::DeltaTime();
    if (!looping && m_time >= duration) {
        m_playing = false;
    }
}

}  // namespace engine
