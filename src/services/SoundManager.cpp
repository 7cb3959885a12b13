#include "services/SoundManager.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"

namespace services {

engine::Ref<SoundManager> SoundManager::Instance;

void SoundManager::OnCreate() {
    if (Instance && Instance.Get() != this) {
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

void SoundManager::PlayOnShot(SoundType type, float vol) {
    m_played.push_back({type, vol, engine::Time::GameTime()});
}

}  // namespace services
