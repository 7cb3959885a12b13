/*
 * Builds the effect catalogue: Load walks "particleData", maps each "Type" to an enum value and
 * has LoadEffect turn "Particle" into an object tree. BuildNode creates the tree recursively and
 * fills its particle systems through LoadSystem, noting each with its data in a Systems list.
 * CheckRemovalTime then reads that list, so the tree must be complete first. A failed check ends
 * the load through Fail, and no catalogue is returned.
 */
#include "content/ParticleCatalogueLoader.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "services/ParticleManager.h"

namespace content {

namespace {
using engine::ParticleSystem;

float OptionalIn(const engine::DataNode& n, const std::string& key, float min, float max,
                 float fallback) {
    return n.Has(key) ? n.FloatIn(key, min, max) : fallback;
}

// The int twin of the function above. Calls write their bounds as 0.0f for one and 0 for the
// other, since mixing int and float arguments would make the overload ambiguous. The fallback is
// not range-checked.
int OptionalIn(const engine::DataNode& n, const std::string& key, int min, int max, int fallback) {
    return n.Has(key) ? n.IntIn(key, min, max) : fallback;
}

// Compares the name with each value from spark to PostUpgradeEffect, counting through the enum as
// ints. That needs these two to stay first and last and the values to have no gaps; a kind added
// after PostUpgradeEffect is unknown here until the bound moves.
services::ParticleType Kind(const engine::DataNode& entry) {
    std::string name = entry.String("Type");
    for (int v = static_cast<int>(services::ParticleType::spark);
         v <= static_cast<int>(services::ParticleType::PostUpgradeEffect); ++v) {
        auto type = static_cast<services::ParticleType>(v);
        if (name == services::ParticleTypeName(type)) {
            return type;
        }
    }
    entry.Fail("Type", "unknown effect kind '" + name + "'");
}

// Each particle system of a tree with the data it came from, depth first, as the manager
// searches for the one it plays.
using Systems = std::vector<std::pair<const ParticleSystem*, engine::DataNode>>;

std::unique_ptr<engine::SceneObject> BuildNode(const engine::DataNode& node, Systems& systems) {
    node.AllowOnly({"name", "position", "rotation", "scale", "active", "particles", "children"});
    auto object = engine::SceneObject::Create(node.String("name"));
    if (object->Name().empty()) {
        node.Fail("name", "must not be empty");
    }
    engine::Transform& t = object->GetTransform();
    t.SetLocalPosition(node.Vec3Or("position", engine::Vec3::Zero()));
    t.SetLocalEulerAngles(node.Vec3Or("rotation", engine::Vec3::Zero()));
    t.SetLocalScale(node.Vec3Or("scale", engine::Vec3::One()));
    if (node.Has("particles")) {
        engine::DataNode p = node.Child("particles");
        auto& system = object->AddComponent<ParticleSystem>();
        ParticleCatalogueLoader::LoadSystem(p, system);
        // Must come before the children: CheckRemovalTime takes the first pair in the list as the
        // system the manager plays. The pointers are plain, so the list is only good while the
        // tree lives.
        systems.emplace_back(&system, p);
    }
    if (node.Has("children")) {
        for (const engine::DataNode& child : node.Array("children")) {
            object->AddChild(BuildNode(child, systems));
        }
    }
    object->SetActive(node.BoolOr("active", true));
    return object;
}

// The manager removes a one-off effect at its first system's duration + 2 s; a system of the
// tree whose last particles would still be alive then would be cut off mid-flight.
void CheckRemovalTime(const engine::DataNode& effect, const Systems& systems) {
    if (systems.empty()) {
        effect.Fail("needs a particle system on the effect or on one of its children");
    }
    const ParticleSystem& played = *systems.front().first;
    if (played.looping) {
        return;  // kept until something else removes it
    }
    const float removal = played.duration + services::ParticleManager::RemovalDelay;
    for (const auto& [system, data] : systems) {
        if (system->looping) {
            continue;
        }
        // Counts a particle born at the very end of the duration. If the first system lasts 1 s
        // and the delay is 2 s, removal is at 3 s: a child with duration 1.5 and lifetime 1.5 just
        // passes, but with lifetime 2 it ends at 3.5 and fails.
        float lastDeath = system->duration + system->lifetime;
        if (lastDeath > removal) {
            std::ostringstream why;
            why << "particles live until " << lastDeath << " s, but the effect is removed at "
                << removal << " s (its duration + " << services::ParticleManager::RemovalDelay
                << " s)";
            data.Fail("lifetime", why.str());
        }
    }
}
}  // namespace

void ParticleCatalogueLoader::LoadSystem(const engine::DataNode& p, ParticleSystem& ps) {
    p.AllowOnly({"duration", "looping", "playOnAwake", "rate", "burst", "maxParticles", "coneAngle",
                 "radius", "lifetime", "speed", "speedVariation", "size", "endSizeScale",
                 "startColor", "endColor", "gravity", "seed"});
    ps.duration = p.FloatIn("duration", 0.01f, 600);
    ps.looping = p.BoolOr("looping", false);
    ps.playOnAwake = p.BoolOr("playOnAwake", true);
    ps.rate = OptionalIn(p, "rate", 0.0f, 10000.0f, ps.rate);
    ps.burst = OptionalIn(p, "burst", 0, 10000, ps.burst);
    ps.maxParticles = OptionalIn(p, "maxParticles", 1, 100000, ps.maxParticles);
    ps.coneAngle = OptionalIn(p, "coneAngle", 0.0f, 180.0f, ps.coneAngle);
    ps.radius = OptionalIn(p, "radius", 0.0f, 100.0f, ps.radius);
    ps.lifetime = OptionalIn(p, "lifetime", 0.01f, 60.0f, ps.lifetime);
    ps.speed = OptionalIn(p, "speed", 0.0f, 1000.0f, ps.speed);
    ps.speedVariation = OptionalIn(p, "speedVariation", 0.0f, 1.0f, ps.speedVariation);
    ps.size = OptionalIn(p, "size", 0.001f, 100.0f, ps.size);
    ps.endSizeScale = OptionalIn(p, "endSizeScale", 0.0f, 100.0f, ps.endSizeScale);
    ps.startColor = p.ColorOr("startColor", ps.startColor);
    ps.endColor = p.ColorOr("endColor", ps.endColor);
    ps.gravity = OptionalIn(p, "gravity", -1000.0f, 1000.0f, ps.gravity);
    // Read as an int, so a seed from data lies between 0 and 2147483647, half the uint32_t range.
    ps.seed = static_cast<uint32_t>(
        OptionalIn(p, "seed", 0, std::numeric_limits<int>::max(), static_cast<int>(ps.seed)));
    // Looks at the final values, defaults included, so a rate of 0 is fine next to a burst of 20.
    if (ps.rate <= 0 && ps.burst <= 0) {
        p.Fail("emits nothing: give it a rate or a burst");
    }
}

std::unique_ptr<engine::SceneObject> ParticleCatalogueLoader::LoadEffect(
    const engine::DataNode& node) {
    Systems systems;
    std::unique_ptr<engine::SceneObject> effect = BuildNode(node, systems);
    CheckRemovalTime(node, systems);
    return effect;
}

ParticleCatalogueLoader::Catalogue ParticleCatalogueLoader::Load(const engine::DataNode& root) {
    root.AllowOnly({"particleData"});
    Catalogue c;
    for (const engine::DataNode& e : root.Array("particleData")) {
        e.AllowOnly({"Type", "Particle"});
        services::ParticleClass entry;
        entry.Type = Kind(e);
        // Runs before the tree is built. Each accepted entry adds one record, so the position
        // found is also the index in the file: a third entry repeating the first is reported
        // against particleData[0].
        auto earlier = std::find_if(
            c.particleData.begin(), c.particleData.end(),
            [&](const services::ParticleClass& other) { return other.Type == entry.Type; });
        if (earlier != c.particleData.end()) {
            std::ostringstream why;
            why << "'" << services::ParticleTypeName(entry.Type)
                << "' has an entry already (particleData[" << (earlier - c.particleData.begin())
                << "]); only the first of a kind is ever played";
            e.Fail("Type", why.str());
        }
        c.templates.push_back(LoadEffect(e.Child("Particle")));
        // The entry borrows the template that `templates` owns. Growing the vector or moving the
        // Catalogue moves the unique_ptrs and not the objects, so the pointer holds as long as
        // `templates` keeps the element.
        entry.Particle = c.templates.back().get();
        c.particleData.push_back(std::move(entry));
    }
    if (c.particleData.empty()) {
        root.Fail("particleData",
                  "the list is empty; every effect the game plays would be missing");
    }
    return c;
}

}  // namespace content
