#include "engine/CameraShake.h"

#include "engine/Time.h"

namespace engine {

void CameraShake::Shake(float intensity, float duration) {
    if (IsShaking() || duration <= 0) {
        return;
    }
    m_intensity = intensity;
    m_duration = duration;
    m_remaining = duration;
    m_amplitude = intensity;
}

void CameraShake::OnUpdate() {
    if (!IsShaking()) {
        return;
    }
    m_remaining -= Time::DeltaTime();
    if (m_remaining <= 0) {
        m_remaining = 0;
        m_amplitude = 0;
        return;
    }
    m_amplitude = m_intensity * (m_remaining / m_duration);
}

}  // namespace engine
