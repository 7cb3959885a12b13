#pragma once

#include "engine/audio/SynthEnvelope.h"
#include "engine/audio/Waveform.h"

namespace engine {

// One oscillator note of a recipe. It sounds from `start` for `length` seconds plus its
// envelope's release, gliding from `frequency` to `glideTo` (0: no glide) over `length`.
// For noise the frequency is how often a new random level is drawn, so low values rumble.
struct SynthTone {
    Waveform wave = Waveform::Sine;
    float start = 0;
    float length = 0.1f;
    float frequency = 440;
    float glideTo = 0;
    float gain = 1;
    SynthEnvelope envelope;

    float End() const { return start + length + envelope.release; }
};

}  // namespace engine
