/*
 * Plays clips as voices on mixer channels. Play converts a clip once, caches the result and puts
 * it on a free channel; while paused, new voices wait without one until Resume starts them. Loops
 * are restarted by a callback on the audio thread, which reads a clip's next pass from an atomic
 * slot per channel, while the voice and channel tables belong to the calling side. Those slots
 * must therefore be cleared before a channel is halted or its chunk freed. Opening claims the
 * process's one device, and closing gives it back last.
 */
#include "render/SdlMixerBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Log.h"
#include "engine/audio/AudioClip.h"

namespace render {

namespace {

// Asking for the clips' own rate avoids resampling when the device grants it.
constexpr int OutputFrequency = engine::AudioClip::SampleRate;
constexpr int OutputChannels = 2;
// About 23 ms at 44100 Hz: short enough that a cue lands with its frame.
constexpr int OutputBufferFrames = 1024;

// The open backend, for the mixer's callback (it carries no user pointer).
std::atomic<SdlMixerBackend*> g_open{nullptr};
// The mixer has one device per process: taken by the first Open until its backend goes, so
// that two opening at once cannot both get it.
std::atomic<bool> g_claimed{false};

// Out-of-range volumes are clamped, not refused: 0.5 gives 64 of the mixer's 128, and 1.7 gives
// 128.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

engine::Result<std::unique_ptr<engine::AudioBackend>> SdlMixerBackend::Open() {
    // exchange sets the flag and returns its old value in one step, so of two callers at once just
    // one sees false. Each failure below undoes the earlier steps in reverse and drops the claim
    // last.
    if (g_claimed.exchange(true)) {
        return engine::Error{"the mixer is already open"};
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        g_claimed.store(false);
        return engine::Error{std::string("SDL audio: ") + SDL_GetError()};
    }
    if (Mix_OpenAudio(OutputFrequency, AUDIO_S16SYS, OutputChannels, OutputBufferFrames) < 0) {
        // Copied before the shutdown calls, which could replace the error text.
        std::string message = std::string("mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_claimed.store(false);
        return engine::Error{std::move(message)};
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The device may have been opened with other values than asked for; clips are converted to
    // these.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
        std::string message = std::string("mixer: ") + Mix_GetError();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_claimed.store(false);
        return engine::Error{std::move(message)};
    }
    std::unique_ptr<SdlMixerBackend> backend(new SdlMixerBackend(frequency, format, channels));
    // Set before the callback is installed, so that the callback finds the backend from its first
    // run.
    g_open.store(backend.get());
    Mix_ChannelFinished(&SdlMixerBackend::OnChannelFinished);
    return std::unique_ptr<engine::AudioBackend>(std::move(backend));
}

SdlMixerBackend::SdlMixerBackend(int frequency, uint16_t format, int channels)
    : m_frequency(frequency),
      m_format(format),
      m_outputChannels(channels),
      m_relaunch(new std::atomic<Mix_Chunk*>[MaxChannels]) {
    // The slots cover MaxChannels from the start, so adding channels later never moves the array
    // while the audio thread reads it.
    for (int i = 0; i < MaxChannels; ++i) {
        m_relaunch[i].store(nullptr);
    }
    m_channelCount = Mix_AllocateChannels(InitialChannels);
    // A 0 marks a channel that no voice holds.
    m_channelVoice.assign(static_cast<size_t>(m_channelCount), 0);
}

SdlMixerBackend::~SdlMixerBackend() {
    // The order matters: with the callback gone, halting can't restart a loop; with the channels
    // halted, nothing reads the chunks as they are freed; and the claim is dropped only after the
    // device is closed.
    Mix_ChannelFinished(nullptr);
    g_open.store(nullptr);
    for (int i = 0; i < MaxChannels; ++i) {
        m_relaunch[i].store(nullptr);
    }
    Mix_HaltChannel(-1);
    for (auto& [clip, cached] : m_chunks) {
        Mix_FreeChunk(cached.chunk);
    }
    m_chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_claimed.store(false);
}

void SdlMixerBackend::OnChannelFinished(int channel) {
    // Runs on the audio thread with the mixer locked; a channel started from here goes on
    // within the same buffer, so a loop has no gap.
    SdlMixerBackend* backend = g_open.load();
    if (!backend || channel < 0 || channel >= MaxChannels) {
        return;
    }
    if (Mix_Chunk* chunk = backend->m_relaunch[channel].load()) {
        // The chunk is played once, not looped by the mixer, so its end leads back here and the
        // slot is read again. Clearing the slot is thus enough to end a loop after its current
        // pass.
        Mix_PlayChannel(channel, chunk, 0);
    }
}

Mix_Chunk* SdlMixerBackend::ChunkFor(const engine::AudioClip& clip) {
    const std::vector<float>& samples = clip.Samples();
    auto it = m_chunks.find(&clip);
    if (it != m_chunks.end()) {
        // The key is only an address, so the sample buffer and its length are compared too, to
        // notice a different clip at the same place.
        if (it->second.samples == samples.data() && it->second.sampleCount == samples.size()) {
            return it->second.chunk;
        }
        // Another clip now lives where a freed one did; the old one's voices have ended.
        for (int ch = 0; ch < m_channelCount; ++ch) {
            // Cleared before the chunk is freed, or the callback could start it again afterwards.
            if (m_relaunch[ch].load() == it->second.chunk) {
                m_relaunch[ch].store(nullptr);
            }
        }
        Mix_FreeChunk(it->second.chunk);
        m_chunks.erase(it);
    }
    if (samples.empty()) {
        return nullptr;
    }

    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, engine::AudioClip::SampleRate, m_format,
                                  static_cast<Uint8>(m_outputChannels), m_frequency);
    // Negative is an error, 0 means the samples already fit the device, and a positive value asks
    // for the conversion below.
    if (built < 0) {
        engine::Log::Warning("Cannot convert clip '" + clip.Name() + "': " + SDL_GetError());
        return nullptr;
    }
    const size_t inBytes = samples.size() * sizeof(float);
    CachedChunk cached;
    cached.samples = samples.data();
    cached.sampleCount = samples.size();
    // SDL converts in place and may need more room on the way than the result takes: 1000 samples
    // are 4000 bytes, and a len_mult of 2 makes the buffer 8000.
    cached.data.resize(inBytes * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::vector<float> clamped(samples.size());
    // Samples beyond -1..1 are cut here, before they reach a format with a fixed range.
    std::transform(samples.begin(), samples.end(), clamped.begin(),
                   [](float s) { return std::clamp(s, -1.0f, 1.0f); });
    std::memcpy(cached.data.data(), clamped.data(), inBytes);
    size_t outBytes = inBytes;
    if (built > 0) {
        cvt.buf = cached.data.data();
        cvt.len = static_cast<int>(inBytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            engine::Log::Warning("Cannot convert clip '" + clip.Name() + "': " + SDL_GetError());
            return nullptr;
        }
        outBytes = static_cast<size_t>(cvt.len_cvt);
    }
    // Trimmed before the chunk is made, because the chunk points into this buffer without copying
    // it. From then on the buffer must not be resized and must outlive the chunk.
    cached.data.resize(outBytes);
    cached.chunk = Mix_QuickLoad_RAW(cached.data.data(), static_cast<Uint32>(outBytes));
    if (!cached.chunk) {
        engine::Log::Warning("Cannot load clip '" + clip.Name() + "': " + Mix_GetError());
        // A failed clip gets no cache entry, so the next Play tries it again.
        return nullptr;
    }
    // The vector's buffer stays put when the record moves into the map.
    Mix_Chunk* chunk = cached.chunk;
    m_chunks.emplace(&clip, std::move(cached));
    return chunk;
}

int SdlMixerBackend::FreeChannel() {
    for (int ch = 0; ch < m_channelCount; ++ch) {
        // A loop between two passes reads as not playing for an instant, so a channel with a
        // pass to come is never free.
        if (!m_relaunch[ch].load() && !Mix_Playing(ch)) {
            return ch;
        }
    }
    if (m_channelCount >= MaxChannels) {
        return -1;
    }
    // The old count is the index of the first channel the growth adds. Channels double up to
    // MaxChannels; if the mixer grants no more, the caller gets -1.
    int first = m_channelCount;
    m_channelCount = Mix_AllocateChannels(std::min(m_channelCount * 2, MaxChannels));
    m_channelVoice.resize(static_cast<size_t>(m_channelCount), 0);
    return first < m_channelCount ? first : -1;
}

bool SdlMixerBackend::StartOnChannel(engine::VoiceId id, Voice& voice) {
    int ch = FreeChannel();
    if (ch < 0) {
        engine::Log::Warning("Sound dropped: all " + std::to_string(m_channelCount) +
                             " mixer channels are busy");
        return false;
    }
    auto slot = static_cast<size_t>(ch);
    // The previous voice here has ended. Its record is dropped only now, when the channel is used
    // again.
    if (m_channelVoice[slot] != 0) {
        m_voices.erase(m_channelVoice[slot]);
    }
    m_channelVoice[slot] = id;
    // Set before playing, since the channel still has its last voice's volume.
    Mix_Volume(ch, MixVolume(voice.volume));
    // Also set before playing: a very short clip could end before a later store, and its loop
    // would stop after one pass.
    m_relaunch[ch].store(voice.loop ? voice.chunk : nullptr);
    if (Mix_PlayChannel(ch, voice.chunk, 0) < 0) {
        m_relaunch[ch].store(nullptr);
        m_channelVoice[slot] = 0;
        engine::Log::Warning(std::string("Sound dropped: ") + Mix_GetError());
        return false;
    }
    voice.channel = ch;
    return true;
}

engine::VoiceId SdlMixerBackend::Play(const engine::AudioClip& clip, float volume, bool loop) {
    engine::VoiceId id = m_nextVoice++;
    // Ids skip 0 when the counter wraps, because 0 means no voice in m_channelVoice.
    if (m_nextVoice == 0) {
        m_nextVoice = 1;
    }
    Voice voice;
    voice.chunk = ChunkFor(clip);
    voice.volume = volume;
    voice.loop = loop;
    if (!voice.chunk) {
        return id;  // nothing to hear: a voice that has already ended
    }
    // A channel started now would sound during the pause, so the voice is only recorded.
    if (m_paused) {
        m_voices.emplace(id, voice);
        return id;
    }
    // Stored after the start, so that the copy in the map has its channel. A dropped sound still
    // returns an id, which reads as ended.
    if (StartOnChannel(id, voice)) {
        m_voices.emplace(id, voice);
    }
    return id;
}

SdlMixerBackend::Voice* SdlMixerBackend::Find(engine::VoiceId voice) {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? nullptr : &it->second;
}

const SdlMixerBackend::Voice* SdlMixerBackend::Find(engine::VoiceId voice) const {
    auto it = m_voices.find(voice);
    return it == m_voices.end() ? nullptr : &it->second;
}

void SdlMixerBackend::Forget(engine::VoiceId voice) {
    m_voices.erase(voice);
}

void SdlMixerBackend::Stop(engine::VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) {
        return;
    }
    if (voice->channel >= 0) {
        auto slot = static_cast<size_t>(voice->channel);
        if (m_channelVoice[slot] == id) {
            // The slot is cleared first because halting also calls the finished callback, which
            // would restart a loop.
            m_relaunch[voice->channel].store(nullptr);
            Mix_HaltChannel(voice->channel);
            m_channelVoice[slot] = 0;
        }
    }
    Forget(id);
}

void SdlMixerBackend::SetVolume(engine::VoiceId id, float volume) {
    Voice* voice = Find(id);
    if (!voice) {
        return;
    }
    // Kept in the record as well, so a waiting voice starts at its latest volume.
    voice->volume = volume;
    if (voice->channel >= 0) {
        Mix_Volume(voice->channel, MixVolume(volume));
    }
}

void SdlMixerBackend::SetLoop(engine::VoiceId id, bool loop) {
    Voice* voice = Find(id);
    if (!voice || voice->loop == loop) {
        return;
    }
    voice->loop = loop;
    const int ch = voice->channel;
    if (ch < 0) {
        return;  // waiting: it starts with the new flag
    }
    if (!loop) {
        // The pass now sounding is the last.
        m_relaunch[ch].store(nullptr);
        return;
    }
    // Stored before asking whether the channel plays. The other way round, a pass ending between
    // the two steps would leave a loop that is marked but silent.
    m_relaunch[ch].store(voice->chunk);
    // A pass that ended before the flag landed stays ended; one that ends after it is
    // followed by the next.
    if (!Mix_Playing(ch)) {
        // Left set, the slot would keep the voice from reading as ended and its channel from being
        // reused.
        m_relaunch[ch].store(nullptr);
    }
}

void SdlMixerBackend::Pause() {
    if (m_paused) {
        return;
    }
    m_paused = true;
    // Holds what is sounding at this moment; voices asked for later are held back by m_paused.
    Mix_Pause(-1);
}

void SdlMixerBackend::Resume() {
    if (!m_paused) {
        return;
    }
    m_paused = false;
    Mix_Resume(-1);
    // Ids are collected first because starting a voice can erase an ended one from m_voices, which
    // must not happen while walking it.
    std::vector<engine::VoiceId> waiting;
    for (const auto& [id, voice] : m_voices) {
        if (voice.channel < 0) {
            waiting.push_back(id);
        }
    }
    // In the order they were asked for.
    std::sort(waiting.begin(), waiting.end());
    for (engine::VoiceId id : waiting) {
        Voice& voice = m_voices.at(id);
        // When channels run out, the earliest requests have got theirs and the later ones are
        // dropped.
        if (!StartOnChannel(id, voice)) {
            Forget(id);
        }
    }
}

int SdlMixerBackend::ChannelOf(engine::VoiceId id) const {
    const Voice* voice = Find(id);
    // Voice and channel must name each other, so a channel that has passed to another voice is not
    // reported.
    if (!voice || voice->channel < 0 || m_channelVoice[static_cast<size_t>(voice->channel)] != id) {
        return -1;
    }
    return voice->channel;
}

SdlMixerBackend::VoiceState SdlMixerBackend::State(engine::VoiceId id) const {
    const Voice* voice = Find(id);
    if (!voice) {
        return VoiceState::Ended;
    }
    if (voice->channel < 0) {
        return VoiceState::Waiting;
    }
    int ch = ChannelOf(id);
    // A loop between two passes is not playing for an instant, but its filled slot shows that it
    // goes on.
    if (ch < 0 || (!Mix_Playing(ch) && !m_relaunch[ch].load())) {
        return VoiceState::Ended;
    }
    return Mix_Paused(ch) ? VoiceState::Held : VoiceState::Playing;
}

}  // namespace render
