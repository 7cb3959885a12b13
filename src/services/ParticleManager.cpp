#include "services/ParticleManager.h"

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace services {

engine::Ref<ParticleManager> ParticleManager::Instance;

void ParticleManager::OnCreate() {
    if (Instance && Instance.Get() != this) {
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

void ParticleManager::spawnParticles(ParticleType type, engine::Vec3 position,
                                     engine::Vec3 eulerAngles, engine::Transform* parent) {
    m_requests.push_back({type, position, eulerAngles, parent, engine::Time::GameTime()});
}

}  // namespace services
