#pragma once

#include <memory>
#include <vector>

#include "engine/data/DataNode.h"
#include "engine/ParticleSystem.h"
#include "engine/SceneObject.h"
#include "services/ParticleClass.h"

namespace content {

// Reads the effect file: one template per effect kind, each a small object tree carrying
// particle systems, checked so that every effect the manager plays can actually be shown and
// removed in time.
class ParticleCatalogueLoader {
public:
    struct Catalogue {
        // The effect templates; never live, copied by the manager at each request.
        std::vector<std::unique_ptr<engine::SceneObject>> templates;
        // The manager's catalogue, its Particle fields pointing at `templates`.
        std::vector<services::ParticleClass> particleData;
    };

    // Stops with a engine::DataError naming the file, the field and the problem.
    static Catalogue Load(const engine::DataNode& root);
    // An effect's object tree: "name", optional "position", "rotation" (Euler degrees),
    // "scale", "active", "particles" and "children".
    static std::unique_ptr<engine::SceneObject> LoadEffect(const engine::DataNode& node);
    // A particle system's settings; a field left out keeps the system's default.
    static void LoadSystem(const engine::DataNode& node, engine::ParticleSystem& system);
};

}  // namespace content
