#pragma once

#include <tuple>

#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "services/ParticleType.h"

namespace services {

// One entry of the effect catalogue: the kind it answers, the effect's template, and the
// instance most recently made from it.
struct ParticleClass {
    ParticleType Type = ParticleType::spark;
    // A template tree with a particle system on its root or on a descendant.
    engine::Ref<engine::SceneObject> Particle;
    engine::Ref<engine::SceneObject> particleHolder;

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Type", &ParticleClass::Type),
                          engine::MakeField("Particle", &ParticleClass::Particle),
                          engine::MakeField("particleHolder", &ParticleClass::particleHolder)};
    }
};

}  // namespace services
