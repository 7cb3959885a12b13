#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

// An audio backend that plays nothing and records every request, with the game time it came
// at, for headless runs, tests and the state dump.
class RecordingAudioBackend : public AudioBackend {
public:
    enum class Kind { Start, Stop, Volume, Loop, Pause, Resume };

    struct Record {
        Kind kind;
        VoiceId voice;     // 0 for Pause and Resume
        std::string clip;  // the voice's clip
        float volume;      // the voice's volume after this record
        bool loop;         // the voice's loop flag after this record
        double time;       // game time
    };

    VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    void SetLoop(VoiceId voice, bool loop) override;
    void Pause() override;
    void Resume() override;

    const std::vector<Record>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }
    // Voices started and not yet stopped.
    size_t ActiveVoiceCount() const { return m_active.size(); }
    bool Paused() const { return m_paused; }

    static const char* KindName(Kind kind);

private:
    struct Voice {
        VoiceId id;
        std::string clip;
        float volume;
        bool loop;
    };

    Voice* Find(VoiceId voice);
    void Note(Kind kind, const Voice& voice);

    std::vector<Record> m_records;
    std::vector<Voice> m_active;
    VoiceId m_nextVoice = 1;
    bool m_paused = false;
};

}  // namespace engine
