#include "app/SessionRecords.h"

#include "engine/World.h"

namespace app {

SessionRecords::SessionRecords(engine::World& world) : m_world(world) {
    // A manager may play as soon as the components built after it are created (the level's
    // first free unit sounds while the scene is still being built), so it is followed from its
    // own creation on.
    m_createdListener =
        m_world.componentCreated.AddListener([this](engine::Component&) { FollowCurrent(); });
    FollowCurrent();
}

SessionRecords::~SessionRecords() {
    m_world.componentCreated.RemoveListener(m_createdListener);
}

void SessionRecords::FollowCurrent() {
    if (services::SoundManager* sound = services::SoundManager::Instance.Get();
        !m_sounds.Follows(sound)) {
        m_sounds.Follow(sound, &services::SoundManager::played);
    }
    if (ui::UI_CoinsText* coins = ui::UI_CoinsText::Instance.Get(); !m_coinTexts.Follows(coins)) {
        m_coinTexts.Follow(coins, &ui::UI_CoinsText::requested);
    }
}

}  // namespace app
