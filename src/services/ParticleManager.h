#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec3.h"
#include "services/ParticleType.h"

namespace engine {
class Transform;
}

namespace services {

// Creates the game's one-off visual effects by kind. For now it records each request, for
// tests and the state dump; one manager lives for the whole run.
class ParticleManager : public engine::Cloneable<ParticleManager> {
public:
    struct Request {
        ParticleType type;
        engine::Vec3 position;
        engine::Vec3 eulerAngles;
        engine::Ref<engine::Transform> parent;
        double time;
    };

    static engine::Ref<ParticleManager> Instance;

    void spawnParticles(ParticleType type, engine::Vec3 position, engine::Vec3 eulerAngles,
                        engine::Transform* parent = nullptr);
    // Every request, in order.
    const std::vector<Request>& Requests() const { return m_requests; }

    void OnCreate() override;

private:
    std::vector<Request> m_requests;
};

}  // namespace services
