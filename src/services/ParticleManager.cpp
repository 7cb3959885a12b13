/*
 * Spawns effects from a catalogue of templates and recycles the one-off ones. A request goes
 * through spawnParticles to Spawn, which checks the device memory, finds the entry for the kind,
 * gets a copy from TakeCopy, places it and plays its particle system. A non-looping effect also
 * gets a delayed callback that hides it and lists it in m_idle, where TakeCopy looks first on
 * later requests. The manager must register before it is asked for effects, because until then
 * m_deviceMemoryGb is 0 and the gate refuses them.
 */
#include "services/ParticleManager.h"

#include <cmath>
#include <string>

#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "platform/AdService.h"

namespace services {

namespace {
// Below this squared length a position or rotation counts as "not given".
constexpr float ZeroSqrLength = 1e-10f;
}  // namespace

void ParticleManager::OnCreate() {
    getInstance();
}

void ParticleManager::getInstance() {
    if (Instance && Instance.Get() != this) {
        // A second manager destroys its own object and returns before it reads the memory, so the
        // registered one stays in charge.
        engine::World::Current().Destroy(&GetSceneObject());
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
    m_deviceMemoryGb = RoundUpToTenth(platform::AdService::Current().DeviceMemoryGb());
}

float ParticleManager::RoundUpToTenth(float gigabytes) {
    // Written as a negation so that NaN lands here too; the 0 it returns is below the memory gate,
    // so no effects are spawned.
    if (!(gigabytes > 0)) {
        return 0;
    }
    // The slack keeps a value that is already a tenth (2.9f is a hair above 2.9) from being
    // pushed up a step; a size in whole megabytes is never that close above a tenth.
    double tenths = std::ceil(static_cast<double>(gigabytes) * 10.0 - 1e-4);
    return static_cast<float>(tenths / 10.0);
}

engine::SceneObject* ParticleManager::spawnParticles(ParticleType type, engine::Vec3 Pos,
                                                     engine::Vec3 rot, engine::Transform* parent) {
    engine::Ref<engine::Transform> under(parent);
    const double time = engine::Time::GameTime();
    engine::SceneObject* effect = Spawn(type, Pos, rot, parent);
    requested.Invoke({type, Pos, rot, under, time, effect != nullptr});
    return effect;
}

engine::SceneObject* ParticleManager::Spawn(ParticleType type, engine::Vec3 Pos, engine::Vec3 rot,
                                            engine::Transform* parent) {
    if (m_deviceMemoryGb < MemoryGateGb) {
        return nullptr;
    }
    size_t index = 0;
    while (index < particleData.size() && particleData[index].Type != type) {
        ++index;
    }
    if (index == particleData.size()) {
        return nullptr;
    }
    const engine::SceneObject* effect = particleData[index].Particle.Get();
    if (!effect) {
        engine::Log::Warning(std::string("ParticleManager: the entry for ") +
                             ParticleTypeName(type) + " has no effect template");
        return nullptr;
    }

    engine::World& world = engine::World::Current();
    engine::SceneObject& instance = TakeCopy(index, *effect);
    particleData[index].particleHolder = &instance;
    engine::Transform& t = instance.GetTransform();
    if (parent) {
        t.SetParent(parent);
    }
    // A zero vector leaves the copy's placement as it is, so a request for the exact world origin
    // does not move it there.
    if (Pos.SqrMagnitude() >= ZeroSqrLength) {
        t.SetPosition(Pos);
    }
    if (rot.SqrMagnitude() >= ZeroSqrLength) {
        t.SetEulerAngles(rot);
    }
    instance.SetActive(true);

    engine::ParticleSystem* system =
        instance.GetComponentInChildren<engine::ParticleSystem>(/*includeInactive=*/true);
    if (!system) {
        engine::Log::Warning(std::string("ParticleManager: the effect for ") +
                             ParticleTypeName(type) + " has no particle system");
        world.Destroy(&instance);
        return nullptr;
    }
    PS = system;
    system->Play();
    // A looping effect gets no timer, so this class neither hides nor reuses it.
    if (system->looping) {
        return &instance;
    }
    // The callback runs seconds later, when the effect or the manager may be gone, so it holds
    // references it can test. A system lasting 1.5 seconds is hidden after 3.5.
    engine::Ref<engine::SceneObject> done = &instance;
    engine::Ref<ParticleManager> self = this;
    StartRoutine(Delay(
        [done, self, index] {
            engine::SceneObject* o = done.Get();
            ParticleManager* manager = self.Get();
            if (!o) {
                return;
            }
            o->SetActive(false);
            if (!manager || o->IsDestroyPending()) {
                engine::World::Current().Destroy(o);
                return;
            }
            // Under the manager, the copy no longer depends on the parent it was requested for.
            // The index stored with it refers to particleData, so the entries must keep their
            // order during the run.
            o->GetTransform().SetParent(&manager->GetTransform(), false);
            manager->m_idle.push_back({index, done});
        },
        system->duration + RemovalDelay));
    // For a one-off effect the caller should not keep this pointer past the hiding, since the same
    // object may then serve another request.
    return &instance;
}

engine::SceneObject& ParticleManager::TakeCopy(size_t entry, const engine::SceneObject& effect) {
    // Copies whose parent took them along when it went are gone from the list.
    std::erase_if(m_idle, [](const Idle& i) { return !i.object; });
    for (size_t i = m_idle.size(); i-- > 0;) {
        if (m_idle[i].entry != entry) {
            continue;
        }
        // Fetched before the erase, which removes the list entry it is read through.
        engine::SceneObject& copy = *m_idle[i].object;
        m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(i));
        // As a new copy would start: the template's name and pose, under the manager.
        if (copy.Name() != effect.Name()) {
            copy.SetName(effect.Name());
        }
        engine::Transform& t = copy.GetTransform();
        const engine::Transform& from = effect.GetTransform();
        t.SetLocalPosition(from.LocalPosition());
        t.SetLocalRotation(from.LocalRotation());
        t.SetLocalScale(from.LocalScale());
        return copy;
    }
    return engine::World::Current().Instantiate(effect, &GetTransform());
}

engine::Routine ParticleManager::Delay(std::function<void()> Callback, float t) {
    return engine::Delay(std::move(Callback), t);
}

}  // namespace services
