#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SynthRecipe.h"
#include "engine/data/DataNode.h"
#include "services/SoundClass.h"

namespace content {

// Reads the sound file (clip recipes, the sound catalogue and the two audio sources'
// settings), checks it and synthesizes every clip once.
class SoundCatalogueLoader {
public:
    struct Catalogue {
        // Recipes and their clips, in the same order.
        std::vector<engine::SynthRecipe> recipes;
        std::vector<std::shared_ptr<const engine::AudioClip>> clips;
        // The manager's catalogue, its clips shared with `clips`.
        std::vector<services::SoundClass> soundData;
        float oneShotVolume = 1;
        float bgVolume = 1;

        // The clip made from the recipe `name`, or null.
        std::shared_ptr<const engine::AudioClip> Clip(const std::string& name) const;
    };

    // Stops with a engine::DataError naming the file, the field and the problem. Without
    // makeClips every value is checked but no clip is synthesized (clips and the entries'
    // clip lists stay empty): for tools that only check the file.
    static Catalogue Load(const engine::DataNode& root, bool makeClips = true);
    static engine::SynthRecipe LoadRecipe(const std::string& name, const engine::DataNode& node);
};

}  // namespace content
