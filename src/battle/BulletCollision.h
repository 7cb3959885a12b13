#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class Collider;
}

namespace battle {

class ObjProperties;

// Remembers the last enemy unit whose collider entered this trigger volume.
class BulletCollision : public engine::Cloneable<BulletCollision> {
public:
    const engine::Ref<ObjProperties>& GetTarget() const { return Target; }

    void OnTriggerEnter(engine::Collider& other) override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Target", &BulletCollision::Target)};
    }

private:
    engine::Ref<ObjProperties> Target;
};

}  // namespace battle
