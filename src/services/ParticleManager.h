#pragma once

#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ParticleSystem.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vec3.h"
#include "engine/WorldRef.h"
#include "services/ParticleClass.h"
#include "services/ParticleType.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace services {

// Creates the game's one-off visual effects by kind, plays them and removes them when they
// are over; one manager lives for the whole run and survives scene loads. A one-off effect
// that is over is hidden under the manager and played again by the next request of its kind,
// so a battle's hits do not build and tear down objects.
class ParticleManager : public engine::Cloneable<ParticleManager> {
public:
    struct Request {
        ParticleType type;
        engine::Vec3 position;
        engine::Vec3 eulerAngles;
        engine::Ref<engine::Transform> parent;
        double time;
        // An effect was created for it.
        bool spawned = false;
    };

    // Devices with less memory than this, in gigabytes, show no effects at all.
    static constexpr float MemoryGateGb = 3.0f;
    // A non-looping effect is hidden this many seconds after its system's duration.
    static constexpr float RemovalDelay = 2.0f;

    static inline engine::WorldRef<ParticleManager> Instance;

    // The catalogue; the first entry of a kind wins.
    std::vector<ParticleClass> particleData;
    // The particle system of the most recently spawned effect.
    engine::Ref<engine::ParticleSystem> PS;

    // Creates and plays one effect of `type` under this manager, then under `parent` if one is
    // given; a non-zero Pos and rot (Euler degrees) replace the template's world position and
    // rotation. The new effect, or null on a low-memory device or for a kind without an entry.
    engine::SceneObject* spawnParticles(ParticleType type, engine::Vec3 Pos, engine::Vec3 rot,
                                        engine::Transform* parent = nullptr);
    engine::Routine Delay(std::function<void()> Callback, float t);

    // Raised for every request once it is carried out, spawned or not; for tests. The manager
    // keeps no history of its own.
    engine::Event<const Request&> requested;
    // The device memory the gate compares, read once when the manager registered.
    float DeviceMemoryGb() const { return m_deviceMemoryGb; }
    // Gigabytes as the gate counts them: rounded up to the next tenth, so 2969 MB / 1024 is
    // 2.9 and 2970 MB / 1024 is 3.0. A value already rounded to a tenth stays as it is.
    static float RoundUpToTenth(float gigabytes);

    void OnCreate() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("particleData", &ParticleManager::particleData),
                          engine::MakeField("PS", &ParticleManager::PS)};
    }

private:
    void getInstance();
    engine::SceneObject* Spawn(ParticleType type, engine::Vec3 Pos, engine::Vec3 rot,
                               engine::Transform* parent);

    // A copy of `entry`'s template for a new request: a hidden one put back as the template
    // has it, or a new one.
    engine::SceneObject& TakeCopy(size_t entry, const engine::SceneObject& effect);

    // Hidden one-off effects waiting for their kind, with the catalogue entry they copy.
    struct Idle {
        size_t entry;
        engine::Ref<engine::SceneObject> object;
    };
    std::vector<Idle> m_idle;
    float m_deviceMemoryGb = 0;
};

}  // namespace services
