/*
 * Keeps a list of active voices and appends a record whenever a request changes something. Play
 * hands out rising ids from 1, and the other voice calls look the id up; an unknown id or an
 * unchanged value leaves no record. Voices do not run out here: one stays active until Stop is
 * called for it.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <algorithm>

#include "engine/World.h"
#include "engine/audio/AudioClip.h"

namespace engine {

namespace {
double GameTime() {
    World* world = World::TryCurrent();
    // Without a current world, records carry time 0.
    return world ? world->GetClock().Time() : 0.0;
}
}  // namespace

const char* RecordingAudioBackend::KindName(Kind kind) {
    switch (kind) {
        case Kind::Start:
            return "start";
        case Kind::Stop:
            return "stop";
        case Kind::Volume:
            return "volume";
        case Kind::Loop:
            return "loop";
        case Kind::Pause:
            return "pause";
        case Kind::Resume:
            return "resume";
    }
    return "unknown";
}

// The pointer leads into m_active, so it holds only until a voice is added or removed.
RecordingAudioBackend::Voice* RecordingAudioBackend::Find(VoiceId voice) {
    auto it = std::find_if(m_active.begin(), m_active.end(),
                           [voice](const Voice& v) { return v.id == voice; });
    return it == m_active.end() ? nullptr : &*it;
}

// Copies the voice's present state, so the setters change the voice before calling this.
void RecordingAudioBackend::Note(Kind kind, const Voice& voice) {
    m_records.push_back({kind, voice.id, voice.clip, voice.volume, voice.loop, GameTime()});
}

VoiceId RecordingAudioBackend::Play(const AudioClip& clip, float volume, bool loop) {
    m_active.push_back({m_nextVoice++, clip.Name(), volume, loop});
    Note(Kind::Start, m_active.back());
    return m_active.back().id;
}

void RecordingAudioBackend::Stop(VoiceId voice) {
    if (Voice* v = Find(voice)) {
        // Recorded before the erase, which would leave v pointing at another voice or past the
        // end.
        Note(Kind::Stop, *v);
        m_active.erase(m_active.begin() + (v - m_active.data()));
    }
}

void RecordingAudioBackend::SetVolume(VoiceId voice, float volume) {
    if (Voice* v = Find(voice); v && v->volume != volume) {
        v->volume = volume;
        Note(Kind::Volume, *v);
    }
}

void RecordingAudioBackend::SetLoop(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice); v && v->loop != loop) {
        v->loop = loop;
        Note(Kind::Loop, *v);
    }
}

void RecordingAudioBackend::Pause() {
    // A repeated Pause adds no record, so pauses and resumes alternate. The voices themselves are
    // left untouched.
    if (!m_paused) {
        m_paused = true;
        m_records.push_back({Kind::Pause, 0, "", 0, false, GameTime()});
    }
}

void RecordingAudioBackend::Resume() {
    if (m_paused) {
        m_paused = false;
        m_records.push_back({Kind::Resume, 0, "", 0, false, GameTime()});
    }
}

}  // namespace engine
