#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

namespace engine {

// Plays clips from a scene object: its own clip (once or looping) and any number of
// overlapping one-shots. Playback runs on real time, so it goes on while the game's time scale
// is 0, and stands still while Audio is paused. Only a live, active and enabled source plays;
// disabling or destroying it stops everything it plays.
class AudioSource : public Cloneable<AudioSource> {
public:
    AudioSource() = default;
    // Copies the settings (clip, volume, loop), never what is playing.
    AudioSource(const AudioSource& other);

    const std::shared_ptr<const AudioClip>& Clip() const { return m_clip; }
    // Takes effect at the next Play; what plays now goes on.
    void SetClip(std::shared_ptr<const AudioClip> clip) { m_clip = std::move(clip); }
    float Volume() const { return m_volume; }
    // In [0, 1]; applies at once to everything the source plays.
    void SetVolume(float volume);
    bool Loop() const { return m_loop; }
    // Applies at once to the clip playing: a loop switched off ends after the current pass.
    void SetLoop(bool loop);

    // Plays the source's clip from its start, replacing the one playing.
    void Play();
    // Plays `clip` once on top of whatever plays, at Volume() x volumeScale.
    void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void Stop();
    // The source's own clip is playing (one-shots do not count).
    bool IsPlaying() const;
    // Position in the playing clip, in seconds; 0 when nothing plays.
    double Time() const;
    // One-shots still sounding.
    size_t PlayingOneShots() const;

    void OnUpdate() override;
    void OnDisable() override;

private:
    struct Voice {
        VoiceId id = 0;
        double start = 0;  // playback time at the start of the current pass
        double duration = 0;
        float volumeScale = 1;
    };

    bool CanPlay() const;
    bool Ended(const Voice& voice, bool loop) const;
    void StopMain();

    std::shared_ptr<const AudioClip> m_clip;
    float m_volume = 1;
    bool m_loop = false;

    // What plays: the clip started by Play (kept alive while it sounds) and the one-shots.
    std::shared_ptr<const AudioClip> m_playingClip;
    Voice m_main;
    std::vector<Voice> m_oneShots;
};

}  // namespace engine
