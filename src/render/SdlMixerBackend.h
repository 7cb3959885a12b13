#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Result.h"
#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace render {

// The desktop's sound output: every voice is an SDL_mixer channel playing the clip converted
// once to the device's format.
//
// Loops are played as one pass at a time: the mixer's channel-finished callback starts the
// next pass on the same channel inside the same audio buffer, so a loop switched off ends
// exactly at the end of its current pass and a single pass can be turned into a loop while it
// sounds. Voices asked for while paused wait and start on Resume, so they begin at their
// first sample as the engine's playback clock expects. Only one backend may be open at a time
// (the mixer is a process-wide device).
class SdlMixerBackend : public engine::AudioBackend {
public:
    static constexpr int InitialChannels = 32;
    // The loop flags the audio thread reads live in a fixed table, so channels grow up to here.
    static constexpr int MaxChannels = 256;

    // Opens the audio subsystem and the mixer (44100 Hz, 16-bit, stereo); the error carries
    // SDL's or the mixer's message.
    static engine::Result<std::unique_ptr<engine::AudioBackend>> Open();

    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    engine::VoiceId Play(const engine::AudioClip& clip, float volume, bool loop) override;
    void Stop(engine::VoiceId voice) override;
    void SetVolume(engine::VoiceId voice, float volume) override;
    void SetLoop(engine::VoiceId voice, bool loop) override;
    void Pause() override;
    void Resume() override;

    // What the mixer is doing with a voice; for tests and diagnostics.
    enum class VoiceState { Ended, Playing, Held, Waiting };
    VoiceState State(engine::VoiceId voice) const;
    int ChannelCount() const { return m_channelCount; }
    // The channel a voice plays on, or -1.
    int ChannelOf(engine::VoiceId voice) const;
    size_t CachedClipCount() const { return m_chunks.size(); }

private:
    SdlMixerBackend(int frequency, uint16_t format, int channels);

    struct CachedChunk {
        const float* samples = nullptr;  // tells a new clip at a freed clip's address apart
        size_t sampleCount = 0;
        std::vector<uint8_t> data;
        Mix_Chunk* chunk = nullptr;
    };
    struct Voice {
        int channel = -1;  // -1 while waiting for Resume
        Mix_Chunk* chunk = nullptr;
        float volume = 1;
        bool loop = false;
    };

    Mix_Chunk* ChunkFor(const engine::AudioClip& clip);
    int FreeChannel();
    bool StartOnChannel(engine::VoiceId id, Voice& voice);
    Voice* Find(engine::VoiceId voice);
    const Voice* Find(engine::VoiceId voice) const;
    void Forget(engine::VoiceId voice);

    static void OnChannelFinished(int channel);

    int m_frequency;
    uint16_t m_format;
    int m_outputChannels;
    int m_channelCount = 0;
    bool m_paused = false;
    engine::VoiceId m_nextVoice = 1;

    std::unordered_map<const engine::AudioClip*, CachedChunk> m_chunks;
    std::unordered_map<engine::VoiceId, Voice> m_voices;
    // The voice each channel last started, 0 for none; a stale id never matches a reused one.
    std::vector<engine::VoiceId> m_channelVoice;
    // Per channel: the chunk whose next pass starts when this one ends, or null. Read by the
    // audio thread.
    std::unique_ptr<std::atomic<Mix_Chunk*>[]> m_relaunch;
};

}  // namespace render
