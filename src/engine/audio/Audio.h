#pragma once

#include <memory>

#include "engine/Subsystem.h"
#include "engine/audio/AudioBackend.h"

namespace engine {

// The world's sound output: the backend every audio source plays through, the global pause
// and the playback clock that sources measure their voices by. Static calls reach the current
// world's Audio; a world without one plays silently and never pauses.
class Audio : public Subsystem {
public:
    // A null backend plays silently.
    explicit Audio(std::unique_ptr<AudioBackend> backend = nullptr);
    ~Audio() override;

    // The current world's audio, or null.
    static Audio* Current();
    // The current world's backend; a silent one when there is none.
    static AudioBackend& Backend();
    // Holds every voice where it is; playback time stands still until Resume.
    static void Pause();
    static void Resume();
    static bool IsPaused();
    // Seconds of real time during which sound was not paused; the unscaled clock when the
    // world has no Audio.
    static double PlaybackTime();

    AudioBackend& GetBackend() { return *m_backend; }
    // Replaces the backend (a host choosing its output); voices already playing keep the ids
    // of the old one, so do this before anything plays.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    double Playback() const { return m_playbackTime; }

    // The first hook of a frame: the playback clock takes the frame's real time.
    void OnInput(World& world) override;

private:
    std::unique_ptr<AudioBackend> m_backend;
    double m_playbackTime = 0;
    bool m_paused = false;
};

}  // namespace engine
