#pragma once

#include <cstdint>
#include <vector>

#include "engine/EventRecorder.h"
#include "services/SoundManager.h"
#include "ui/UI_CoinsText.h"

namespace engine {
class World;
}

namespace app {

// What the state dump prints that the game itself does not keep: the cues the sound manager
// played and the coin texts shown in the current scene, from whichever managers the world holds
// now. Only hosts that dump keep one, so that a long game in the window holds no history.
class SessionRecords {
public:
    explicit SessionRecords(engine::World& world);
    ~SessionRecords();
    SessionRecords(const SessionRecords&) = delete;
    SessionRecords& operator=(const SessionRecords&) = delete;

    // Every cue and music start the current sound manager played, in order.
    const std::vector<services::SoundManager::Cue>& Sounds() const { return m_sounds.Values(); }
    // Every coin text asked for in the current scene, in order.
    const std::vector<ui::UI_CoinsText::Request>& CoinTexts() const { return m_coinTexts.Values(); }

private:
    // A manager that replaced the one followed starts its records afresh.
    void FollowCurrent();

    engine::World& m_world;
    uint64_t m_createdListener = 0;
    engine::EventRecorder<services::SoundManager::Cue> m_sounds;
    engine::EventRecorder<ui::UI_CoinsText::Request> m_coinTexts;
};

}  // namespace app
