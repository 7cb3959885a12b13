#pragma once

#include "engine/Component.h"
#include "engine/Vec3.h"

namespace engine {

// Noise shake of a virtual camera: a request sets the noise amplitude to its intensity and
// lowers it linearly to 0 over its duration; a request while one runs is ignored. The camera
// brain adds the noise to the view while this camera is live.
class CameraShake : public Cloneable<CameraShake> {
public:
    // Noise cycles per second.
    float frequency = 25.0f;
    // World units of position noise, and degrees of rotation noise, per unit of amplitude.
    float positionGain = 0.1f;
    float rotationGain = 0.5f;

    static constexpr auto Fields() {
        return std::tuple{MakeField("frequency", &CameraShake::frequency, 0.1, 200),
                          MakeField("positionGain", &CameraShake::positionGain, 0, 10),
                          MakeField("rotationGain", &CameraShake::rotationGain, 0, 45)};
    }

    void Shake(float intensity, float duration);
    bool IsShaking() const;
    float Amplitude() const;

    // The noise to add to the view now, in the camera's own axes: an offset of its position
    // and Euler angles (degrees). Zero while the amplitude is 0.
    Vec3 PositionNoise() const;
    Vec3 RotationNoise() const;

    // Smooth noise in [-1, 1] on six channels (0-2 position, 3-5 rotation), a pure function
    // of its arguments, so a shake never draws from the game's random sequence.
    static float Noise(double time, int channel);

private:
    // Game time of the world this shake lives in.
    double Now() const;
    double Elapsed() const { return Now() - m_start; }
    Vec3 NoiseVector(int firstChannel) const;

    float m_intensity = 0;
    float m_duration = 0;
    double m_start = 0;
};

}  // namespace engine
