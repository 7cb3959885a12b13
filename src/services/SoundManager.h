#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/WorldRef.h"
#include "engine/audio/AudioSource.h"
#include "services/SoundClass.h"
#include "services/SoundType.h"

namespace services {

// Plays the game's sound cues by kind and its background music; one manager lives for the
// whole run and survives scene loads.
class SoundManager : public engine::Cloneable<SoundManager> {
public:
    struct Cue {
        SoundType type;
        float volume;
        double time;
    };

    // How long an entry stays blocked after each cue, in seconds of game time.
    static constexpr float Lockout = 0.1f;

    static inline engine::WorldRef<SoundManager> Instance;

    // The catalogue, in priority order.
    std::vector<SoundClass> soundData;
    // Cues play here as overlapping one-shots.
    engine::Ref<engine::AudioSource> OneShotSound;
    engine::Ref<engine::AudioSource> BgSound;

    // One cue of `type` at `vol` (0 to 1) times the sound setting, from the first entry of
    // that kind that is not blocked; nothing when there is none.
    void PlayOnShot(SoundType type, float vol);
    // Loops music of `type` on BgSound.
    void PlayBG(SoundType type, float vol);
    void StopBG();
    engine::Routine Delay(std::function<void()> Callback, float t);

    // Raised for every cue and music start that plays, with its final volume; the state dump
    // follows it. The manager keeps no history of its own.
    engine::Event<const Cue&> played;
    // Raised for every cue asked for, played or dropped, with the volume asked for; for tests
    // of the callers.
    engine::Event<const Cue&> requested;

    void OnCreate() override;
    void OnStart() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("soundData", &SoundManager::soundData),
                          engine::MakeField("OneShotSound", &SoundManager::OneShotSound),
                          engine::MakeField("BgSound", &SoundManager::BgSound)};
    }

private:
    void getInstance();
    // A random variant of the entry; null when it has none.
    static const std::shared_ptr<const engine::AudioClip>* PickClip(const SoundClass& entry);
};

}  // namespace services
