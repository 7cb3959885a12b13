#pragma once

#include <memory>
#include <tuple>
#include <vector>

#include "engine/Fields.h"
#include "engine/audio/AudioClip.h"
#include "services/SoundType.h"

namespace services {

// One entry of the sound catalogue: the kind it answers and the clips it picks from.
struct SoundClass {
    SoundType Type = SoundType::BG;
    // Variants; one is picked at random per play. Never empty in a loaded catalogue.
    std::vector<std::shared_ptr<const engine::AudioClip>> clip;
    // False for a short while after each cue, so bursts of one kind do not stack up.
    bool canSound = true;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Type", &SoundClass::Type),
                          engine::MakeField("canSound", &SoundClass::canSound)};
    }
};

}  // namespace services
