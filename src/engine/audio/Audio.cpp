/*
 * Sends sound to a backend and keeps the clock that voices are measured by. The static calls look
 * up the current world's Audio each time and forward to it, or use a fallback when there is none.
 * The members use the backend unchecked, because a null one is replaced by a silent one.
 */
#include "engine/audio/Audio.h"

#include "engine/World.h"

namespace engine {

namespace {
class SilentBackend : public AudioBackend {
public:
    // Counting up before returning makes the first id 1, as 0 means no voice.
    VoiceId Play(const AudioClip&, float, bool) override { return ++m_next; }
    void Stop(VoiceId) override {}
    void SetVolume(VoiceId, float) override {}
    void SetLoop(VoiceId, bool) override {}
    void Pause() override {}
    void Resume() override {}

private:
    VoiceId m_next = 0;
};

// For a thread whose world has no audio: its own counter of voices.
SilentBackend& Silent() {
    thread_local SilentBackend silent;
    return silent;
}
}  // namespace

Audio::Audio(std::unique_ptr<AudioBackend> backend) : m_backend(std::move(backend)) {
    if (!m_backend) {
        m_backend = std::make_unique<SilentBackend>();
    }
}

Audio::~Audio() = default;

Audio* Audio::Current() {
    World* world = World::TryCurrent();
    return world ? world->GetSubsystem<Audio>() : nullptr;
}

AudioBackend& Audio::Backend() {
    Audio* audio = Current();
    return audio ? audio->GetBackend() : Silent();
}

void Audio::Pause() {
    if (Audio* audio = Current()) {
        audio->SetPaused(true);
    }
}

void Audio::Resume() {
    if (Audio* audio = Current()) {
        audio->SetPaused(false);
    }
}

bool Audio::IsPaused() {
    Audio* audio = Current();
    return audio && audio->Paused();
}

double Audio::PlaybackTime() {
    if (Audio* audio = Current()) {
        return audio->Playback();
    }
    World* world = World::TryCurrent();
    return world ? world->GetClock().UnscaledTime() : 0.0;
}

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    m_backend = backend ? std::move(backend) : std::make_unique<SilentBackend>();
    // A new backend has not heard of a pause in force, and SetPaused(true) would return early.
    if (m_paused) {
        m_backend->Pause();
    }
}

void Audio::SetPaused(bool paused) {
    // Pauses do not nest: after two Pause calls, one Resume releases the sound.
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    if (paused) {
        m_backend->Pause();
    } else {
        m_backend->Resume();
    }
}

void Audio::OnInput(World& world) {
    // Three frames of 0.02 s, the second one paused, add 0.04 s.
    if (!m_paused) {
        m_playbackTime += world.GetClock().UnscaledDeltaTime();
    }
}

}  // namespace engine
