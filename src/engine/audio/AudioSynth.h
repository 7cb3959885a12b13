#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/Result.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/SynthPhrase.h"
#include "engine/audio/SynthRecipe.h"
#include "engine/audio/SynthTone.h"

namespace engine {

// Makes the game's clips from recipes at start-up, so no sound files ship. The output depends
// on the recipe alone: noise comes from a fixed-seed generator of its own, never from the
// game's random source, so synthesizing leaves the game's random sequence untouched.
class AudioSynth {
public:
    // A clip named after the recipe, Duration() seconds long, every sample in [-1, 1].
    static AudioClip Synthesize(const SynthRecipe& recipe);
    // The same clip, synthesized the first time its samples are read; its length is known
    // at once. The samples do not depend on when, or in which order, clips are first read.
    static AudioClip Prepare(const SynthRecipe& recipe);

    // Equal-tempered frequency of a note name ("A4" is 440 Hz, "C#5", "Eb3"); octaves 0 to 9.
    static std::optional<float> NoteFrequency(std::string_view note);
    // The tones of a phrase; the error names the token it could not read.
    static Result<std::vector<SynthTone>> PhraseTones(const SynthPhrase& phrase);
};

}  // namespace engine
