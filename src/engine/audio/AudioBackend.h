#pragma once

#include <cstdint>

namespace engine {

class AudioClip;

// Identifies one playing sound in a backend; 0 is no voice.
using VoiceId = uint32_t;

// Where sound goes: a desktop mixer, or a recorder for headless runs. The engine keeps the
// playback state itself (positions, ends, the global pause) and tells the backend only what
// changes, so a backend holds no game logic.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts `clip` on a voice of its own, overlapping whatever else plays. The clip must
    // outlive the voice.
    virtual VoiceId Play(const AudioClip& clip, float volume, bool loop) = 0;
    // Ends a voice. A voice that has already ended, or 0, is ignored.
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // A looping voice told to stop looping plays its current pass to the end.
    virtual void SetLoop(VoiceId voice, bool loop) = 0;
    // Holds or releases every voice at its position.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

}  // namespace engine
