/*
 * Tracks each playing sound as a backend voice id with a start time and a duration, and works out
 * from Audio's playback clock, not from the backend, whether it has ended. Play and PlayOneShot
 * pass CanPlay, start a backend voice and store its record; id 0 means no voice. OnUpdate retires
 * voices whose time is up, while Stop and OnDisable cut everything at once. Until the next
 * OnUpdate an ended voice may still be stored, so queries go through Ended.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/audio/Audio.h"

namespace engine {

AudioSource::AudioSource(const AudioSource& other)
    : Cloneable<AudioSource>(other),
      m_clip(other.m_clip),
      m_volume(other.m_volume),
      m_loop(other.m_loop) {}

bool AudioSource::CanPlay() const {
    // Live, enabled and active is enough: a scene's objects may ask for sound while it is being
    // built, before this source's OnEnable has run. A template never plays.
    SceneObject* owner = Owner();
    if (owner && owner->IsLive() && owner->ActiveInHierarchy() && Enabled()) {
        return true;
    }
    Log::Warning("AudioSource on '" + (owner ? owner->Name() : std::string("?")) +
                 "' cannot play: it is not live, active and enabled");
    return false;
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    AudioBackend& backend = Audio::Backend();
    if (m_main.id) {
        backend.SetVolume(m_main.id, m_volume);
    }
    // Each one-shot keeps its own scale, so its level is rebuilt from the new volume: 0.5 with a
    // scale of 0.4 gives 0.2.
    for (const Voice& v : m_oneShots) {
        backend.SetVolume(v.id, m_volume * v.volumeScale);
    }
}

void AudioSource::SetLoop(bool loop) {
    if (loop == m_loop) {
        return;
    }
    if (m_main.id && !Ended(m_main, m_loop)) {
        // The pass now playing becomes the last (or the first of many): measure from its start.
        double now = Audio::PlaybackTime();
        // Time() folds by the old m_loop, so the flag changes last. A 2 s loop started at 10 is 1
        // s into its pass at 15: start becomes 14, and with looping off it ends at 16.
        m_main.start = now - Time();
        Audio::Backend().SetLoop(m_main.id, loop);
    }
    m_loop = loop;
}

void AudioSource::Play() {
    if (!CanPlay()) {
        return;
    }
    // The old clip stops before the new one is checked, so Play with no clip or an empty one
    // leaves silence.
    StopMain();
    if (!m_clip || m_clip->SampleCount() == 0) {
        return;
    }
    m_playingClip = m_clip;
    m_main.id = Audio::Backend().Play(*m_playingClip, m_volume, m_loop);
    m_main.start = Audio::PlaybackTime();
    m_main.duration = m_playingClip->Duration();
}

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    if (!CanPlay()) {
        return;
    }
    if (clip.SampleCount() == 0) {
        return;
    }
    // Only negative scales are cut, so a one-shot may be asked to play above 1: volume 0.5 with
    // scale 3 gives 1.5.
    volumeScale = std::max(volumeScale, 0.0f);
    Voice v;
    v.id = Audio::Backend().Play(clip, m_volume * volumeScale, false);
    v.start = Audio::PlaybackTime();
    v.duration = clip.Duration();
    v.volumeScale = volumeScale;
    m_oneShots.push_back(v);
}

void AudioSource::Stop() {
    StopMain();
    AudioBackend& backend = Audio::Backend();
    for (const Voice& v : m_oneShots) {
        backend.Stop(v.id);
    }
    m_oneShots.clear();
}

void AudioSource::StopMain() {
    if (m_main.id) {
        Audio::Backend().Stop(m_main.id);
    }
    // The clip is released only after the backend was told to stop its voice.
    m_main = Voice{};
    m_playingClip.reset();
}

// A looping voice does not run out by time; it ends only when its id is cleared.
bool AudioSource::Ended(const Voice& voice, bool loop) const {
    return !voice.id || (!loop && Audio::PlaybackTime() - voice.start >= voice.duration);
}

bool AudioSource::IsPlaying() const {
    return !Ended(m_main, m_loop);
}

double AudioSource::Time() const {
    if (!IsPlaying()) {
        return 0;
    }
    double elapsed = std::max(0.0, Audio::PlaybackTime() - m_main.start);
    return m_loop ? std::fmod(elapsed, m_main.duration) : elapsed;
}

size_t AudioSource::PlayingOneShots() const {
    return static_cast<size_t>(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                                             [this](const Voice& v) { return !Ended(v, false); }));
}

void AudioSource::OnUpdate() {
    // Voices that ran out are retired here, so the backend hears of every end.
    if (m_main.id && !IsPlaying()) {
        StopMain();
    }
    AudioBackend& backend = Audio::Backend();
    // The predicate runs once per voice, so each ended one-shot gets a single Stop as it is
    // dropped.
    std::erase_if(m_oneShots, [&](const Voice& v) {
        if (!Ended(v, false)) {
            return false;
        }
        backend.Stop(v.id);
        return true;
    });
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
