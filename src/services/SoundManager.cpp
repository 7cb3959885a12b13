/*
 * Keeps one manager alive across scenes and turns requests by kind into playback on two audio
 * sources, one for overlapping cues and one for looping music. OnCreate settles which object holds
 * Instance, and OnStart depends on that result before it starts the music. Both play paths search
 * soundData from the front, draw a clip through PickClip and multiply the caller's volume by the
 * stored sound setting. Cues also use each entry's canSound flag as a short lock, which music
 * ignores.
 */
#include "services/SoundManager.h"

#include "core/GameData.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace services {

void SoundManager::OnCreate() {
    getInstance();
}

void SoundManager::getInstance() {
    // A second manager, such as one from a reloaded scene, destroys its own object and leaves
    // Instance with the first.
    if (Instance && Instance.Get() != this) {
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

void SoundManager::OnStart() {
    // A duplicate waits for its destruction at the end of the frame; it must not start music.
    if (Instance.Get() != this) {
        return;
    }
    PlayBG(SoundType::BG, 1);
}

const std::shared_ptr<const engine::AudioClip>* SoundManager::PickClip(const SoundClass& entry) {
    if (entry.clip.empty()) {
        return nullptr;
    }
    // The index relies on Range leaving out its upper bound: with three clips, i has to be 0, 1 or
    // 2.
    int i = engine::Random::Range(0, static_cast<int>(entry.clip.size()));
    return &entry.clip[static_cast<size_t>(i)];
}

void SoundManager::PlayOnShot(SoundType type, float vol) {
    requested.Invoke({type, vol, engine::Time::GameTime()});
    for (size_t i = 0; i < soundData.size(); ++i) {
        SoundClass& entry = soundData[i];
        // A blocked entry does not end the search, so a later entry of the same kind can still
        // answer the cue.
        if (entry.Type != type || !entry.canSound) {
            continue;
        }
        const std::shared_ptr<const engine::AudioClip>* clip = PickClip(entry);
        engine::AudioSource* source = OneShotSound.Get();
        if (!clip || !*clip || !source) {
            engine::Log::Warning(
                std::string("SoundManager cannot play ") + SoundTypeName(type) +
                (source ? ": the entry has no clip" : ": it has no one-shot source"));
            // Ends the search without trying later entries; canSound stays true because nothing
            // played.
            return;
        }
        float volume = static_cast<float>(core::GameData::SoundVolume()) * vol;
        source->PlayOneShot(**clip, volume);
        entry.canSound = false;
        StartRoutine(Delay(
            [this, i] {
                // The routine keeps an index, not a reference, because soundData may have been
                // resized or reallocated during the wait; the check covers a list that has become
                // shorter.
                if (i < soundData.size()) {
                    soundData[i].canSound = true;
                }
            },
            Lockout));
        // Last: a listener may ask for another cue, which must find this entry blocked.
        played.Invoke({type, volume, engine::Time::GameTime()});
        return;
    }
}

void SoundManager::PlayBG(SoundType type, float vol) {
    for (const SoundClass& entry : soundData) {
        if (entry.Type != type) {
            continue;
        }
        const std::shared_ptr<const engine::AudioClip>* clip = PickClip(entry);
        engine::AudioSource* source = BgSound.Get();
        if (!clip || !*clip || !source) {
            engine::Log::Warning(std::string("SoundManager cannot play music ") +
                                 SoundTypeName(type) +
                                 (source ? ": the entry has no clip" : ": it has no music source"));
            return;
        }
        // Setting the clip is skipped when the source already holds it, but Play below is still
        // called.
        if (source->Clip() != *clip) {
            source->SetClip(*clip);
        }
        float volume = static_cast<float>(core::GameData::SoundVolume()) * vol;
        source->SetVolume(volume);
        source->Play();
        source->SetLoop(true);
        played.Invoke({type, volume, engine::Time::GameTime()});
        return;
    }
}

void SoundManager::StopBG() {
    if (engine::AudioSource* source = BgSound.Get(); source && source->IsPlaying()) {
        source->Stop();
    }
}

engine::Routine SoundManager::Delay(std::function<void()> Callback, float t) {
    return engine::Delay(std::move(Callback), t);
}

}  // namespace services
