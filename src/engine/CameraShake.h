#pragma once

#include "engine/Component.h"

namespace engine {

// Noise shake of a virtual camera: a request sets the noise amplitude to its intensity and
// lowers it linearly to 0 over its duration; a request while one runs is ignored.
class CameraShake : public Cloneable<CameraShake> {
public:
    // Noise frequency the renderer samples the offset with.
    float frequency = 25.0f;

    void Shake(float intensity, float duration);
    bool IsShaking() const { return m_remaining > 0; }
    float Amplitude() const { return m_amplitude; }

    void OnUpdate() override;

private:
    float m_intensity = 0;
    float m_duration = 0;
    float m_remaining = 0;
    float m_amplitude = 0;
};

}  // namespace engine
