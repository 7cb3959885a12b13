#pragma once

#include "engine/ZoneRecorder.h"

namespace engine {

// Marks a named span of the current thread's time, from construction to destruction (or to
// End()), for the recorder attached to the thread; nothing when none is. The name must be a
// string literal: the recorder keeps the pointer.
//
//     engine::Zone zone("physics");
class Zone {
public:
    explicit Zone(const char* name) noexcept : m_recorder(ZoneRecorder::Current()) {
        if (m_recorder) {
            m_recorder->Begin(name);
        }
    }
    ~Zone() { End(); }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

    // Closes the zone before the end of its scope.
    void End() noexcept {
        if (m_recorder) {
            m_recorder->End();
            m_recorder = nullptr;
        }
    }

private:
    ZoneRecorder* m_recorder;
};

}  // namespace engine
