#pragma once

namespace engine {

// Loudness over a tone's life: rise in `attack`, fall to `sustain` in `decay`, hold until the
// tone's length is over, then fade out in `release`. Times in seconds, sustain in [0, 1].
struct SynthEnvelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.7f;
    float release = 0.05f;
};

}  // namespace engine
