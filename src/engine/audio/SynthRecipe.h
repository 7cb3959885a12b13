#pragma once

#include <string>
#include <vector>

#include "engine/audio/SynthTone.h"

namespace engine {

// How to make one clip: its tones mixed at `gain`. The clip lasts `length` seconds, or until
// its last tone has faded when `length` is 0. A looping clip wraps the tails that pass its end
// round to its start, so it repeats without a seam.
struct SynthRecipe {
    std::string name;
    float length = 0;
    float gain = 1;
    bool loop = false;
    std::vector<SynthTone> tones;

    float Duration() const {
        if (length > 0) {
            return length;
        }
        float end = 0;
        for (const SynthTone& t : tones) {
            end = t.End() > end ? t.End() : end;
        }
        return end;
    }
};

}  // namespace engine
