#pragma once

#include <string>

#include "engine/audio/SynthEnvelope.h"
#include "engine/audio/Waveform.h"

namespace engine {

// A line of notes for jingles and tunes, written as space-separated tokens: a note name with
// its octave ("C5", "F#4", "Bb3"), several joined by '+' for a chord ("C4+E4+G4"), or '-' for
// a rest, each optionally followed by ":beats" (default 1): "C5 E5 G5:2 - C4+E4+G4:4".
struct SynthPhrase {
    Waveform wave = Waveform::Triangle;
    float tempo = 120;  // beats per minute
    float start = 0;    // seconds into the recipe
    float gain = 0.5f;
    // Part of each note's beats that it is held before its release.
    float hold = 0.9f;
    SynthEnvelope envelope;
    std::string notes;
};

}  // namespace engine
