#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "services/SoundType.h"

namespace services {

// Plays the game's sound cues by kind; one manager lives for the whole run.
class SoundManager : public engine::Cloneable<SoundManager> {
public:
    struct Cue {
        SoundType type;
        float volume;
        double time;
    };

    static engine::Ref<SoundManager> Instance;

    void PlayOnShot(SoundType type, float vol);
    // Every cue requested, in order, for the state dump.
    const std::vector<Cue>& Played() const { return m_played; }

    void OnCreate() override;

private:
    std::vector<Cue> m_played;
};

}  // namespace services
