#pragma once

namespace engine {

// The oscillator shapes the synthesizer knows.
enum class Waveform { Sine = 0, Square = 1, Saw = 2, Triangle = 3, Noise = 4 };

}  // namespace engine
