#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/AdProbe.h"
#include "../support/ShippedData.h"
#include "../support/ShippedDataCopy.h"
#include "content/GameContent.h"
#include "content/GameplaySceneBuilder.h"
#include "content/ParticleCatalogueLoader.h"
#include "engine/HeadlessHost.h"
#include "engine/ParticleSystem.h"
#include "engine/World.h"
#include "engine/data/DataError.h"
#include "services/ParticleManager.h"

namespace {

namespace fs = std::filesystem;
using content::ParticleCatalogueLoader;
using nlohmann::json;
using services::ParticleType;

// Returned by value, so a caller can edit its document without affecting the next one.
json ShippedParticles() {
    return testsupport::ShippedJson("particles.json");
}

std::string LoadError(const json& file) {
    return testsupport::LoadError<ParticleCatalogueLoader>("particles.json", file);
}

// Every kind has an effect, and each one the game requests plays and is cleared away when it
// is spawned through a manager, as the running game does.
TEST(ParticleCatalogue, ShippedFileHasAPlayableEffectForEveryKind) {
    ParticleCatalogueLoader::Catalogue c =
        ParticleCatalogueLoader::Load(engine::DataNode("particles.json", ShippedParticles()));
    ASSERT_EQ(c.particleData.size(), c.templates.size());
    // The loop counts through the kinds by number, so it relies on them running from 0 without
    // gaps and on PostUpgradeEffect being the last. A kind added after that one needs a new bound
    // here.
    for (int v = 0; v <= static_cast<int>(ParticleType::PostUpgradeEffect); ++v) {
        auto type = static_cast<ParticleType>(v);
        SCOPED_TRACE(services::ParticleTypeName(type));
        auto entry = std::find_if(c.particleData.begin(), c.particleData.end(),
                                  [&](const services::ParticleClass& e) { return e.Type == type; });
        ASSERT_NE(entry, c.particleData.end());
        const engine::SceneObject* effect = entry->Particle.Get();
        ASSERT_NE(effect, nullptr);
        EXPECT_FALSE(effect->IsLive()) << "a template, never in a scene";
        // The particle system may sit on the effect itself or on one of its children; the loader
        // accepts either.
        EXPECT_NE(effect->GetComponentInChildren<engine::ParticleSystem>(true), nullptr);
    }

    // Installed for the manager, which reads the device's memory when it registers.
    testsupport::AdProbe ads;
    {
        // The inner block ends the world and its host while the ad service declared above still
        // exists.
        engine::World world;
        engine::HeadlessHost host(world);
        platform::AdService::SetCurrent(&ads);
        auto root = engine::SceneObject::Create("ParticleManager");
        // The catalogue is handed over before the object joins the world. After the move below,
        // root no longer owns anything, and the manager is reached through Instance.
        root->AddComponent<services::ParticleManager>().particleData = c.particleData;
        world.Add(std::move(root));
        services::ParticleManager& manager = *services::ParticleManager::Instance;
        // References are kept instead of raw pointers because the final check has to ask whether
        // an object still exists after the manager may have removed it.
        std::vector<engine::Ref<engine::SceneObject>> spawned;
        for (ParticleType type : {ParticleType::Hit, ParticleType::Spawn, ParticleType::Merge,
                                  ParticleType::MergeDecal, ParticleType::MergeUpgrade}) {
            spawned.emplace_back(manager.spawnParticles(type, {1, 0.5f, 2}, {}));
            ASSERT_TRUE(spawned.back()) << services::ParticleTypeName(type);
            // PS is a single field on the manager, so it is read right after each spawn, before
            // the next pass of the loop.
            EXPECT_FALSE(manager.PS->looping) << services::ParticleTypeName(type);
        }
        // The effects need some simulated time before they hold particles; the check that follows
        // fails for one that plays without emitting.
        host.StepFrames(2);
        for (const auto& fx : spawned) {
            EXPECT_FALSE(fx->GetComponentInChildren<engine::ParticleSystem>()->Particles().empty())
                << fx->Name();
        }
        // An effect is removed 2 s after its duration ends, so 5 s is enough for durations of just
        // under 3 s. An effect lasting 0.4 s, for example, is gone at 2.4 s.
        host.AdvanceSeconds(5);
        for (const auto& fx : spawned) {
            // Either outcome counts as over: the object is destroyed and the reference is empty,
            // or it remains but is inactive.
            EXPECT_FALSE(fx && fx->ActiveInHierarchy()) << "each one-off effect is over";
        }
        // The service pointer is global and ads is a local, so it is cleared before ads goes out
        // of scope.
        platform::AdService::SetCurrent(nullptr);
    }
}

TEST(ParticleCatalogue, BrokenValuesStopLoadingWithFileFieldAndProblem) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message;
    };
    // The limits show in the messages: 0 falls below the shortest duration of 0.01, and a cone of
    // 200 exceeds 180. For the case that outlives its removal, a lifetime of 3 s on top of 0.4 s
    // gives 3.4 s, past the removal at 0.4 + 2 = 2.4 s. An empty message means that the changed
    // file must load.
    const Case cases[] = {
        {"unknown kind", [](json& j) { j["particleData"][1]["Type"] = "Hitt"; },
         "particles.json: particleData[1].Type: unknown effect kind 'Hitt'"},
        {"kind by number", [](json& j) { j["particleData"][1]["Type"] = 1; },
         "particles.json: particleData[1].Type: expected a string, found an integer"},
        {"a kind twice", [](json& j) { j["particleData"][2]["Type"] = "Hit"; },
         "particles.json: particleData[2].Type: 'Hit' has an entry already (particleData[1]); "
         "only the first of a kind is ever played"},
        {"entry without its effect", [](json& j) { j["particleData"][0].erase("Particle"); },
         "particles.json: particleData[0].Particle: missing field"},
        {"effect without a system",
         [](json& j) { j["particleData"][0]["Particle"].erase("particles"); },
         "particles.json: particleData[0].Particle: needs a particle system on the effect or on "
         "one of its children"},
        {"misspelt field",
         [](json& j) { j["particleData"][0]["Particle"]["particles"]["lifetme"] = 1; },
         "particles.json: particleData[0].Particle.particles.lifetme: unknown field"},
        {"misspelt node field", [](json& j) { j["particleData"][0]["Particle"]["postion"] = 1; },
         "particles.json: particleData[0].Particle.postion: unknown field"},
        {"no duration",
         [](json& j) { j["particleData"][0]["Particle"]["particles"].erase("duration"); },
         "particles.json: particleData[0].Particle.particles.duration: missing field"},
        {"zero duration",
         [](json& j) { j["particleData"][0]["Particle"]["particles"]["duration"] = 0; },
         "particles.json: particleData[0].Particle.particles.duration: must lie in [0.01, 600], "
         "is 0"},
        {"cone wider than every direction",
         [](json& j) { j["particleData"][0]["Particle"]["particles"]["coneAngle"] = 200; },
         "particles.json: particleData[0].Particle.particles.coneAngle: must lie in [0, 180], is "
         "200"},
        {"burst not whole",
         [](json& j) { j["particleData"][0]["Particle"]["particles"]["burst"] = 2.5; },
         "particles.json: particleData[0].Particle.particles.burst: expected an integer, found a "
         "number"},
        {"colour out of range",
         [](json& j) {
             // Only the second component, 2, lies outside the range; the others sit on its edges
             // and are allowed.
             j["particleData"][0]["Particle"]["particles"]["startColor"] = {1, 2, 0, 1};
         },
         "particles.json: particleData[0].Particle.particles.startColor: colour components must "
         "lie in [0, 1]"},
        {"emits nothing",
         [](json& j) { j["particleData"][0]["Particle"]["particles"]["burst"] = 0; },
         "particles.json: particleData[0].Particle.particles: emits nothing: give it a rate or a "
         "burst"},
        {"outlives its removal",
         [](json& j) { j["particleData"][1]["Particle"]["particles"]["lifetime"] = 3; },
         "particles.json: particleData[1].Particle.particles.lifetime: particles live until 3.4 "
         "s, but the effect is removed at 2.4 s (its duration + 2 s)"},
        {"a child outlives the removal",
         [](json& j) {
             // Children are held to the removal time of the whole effect. Here 0.8 + 2.5 = 3.3 s,
             // later than the removal at 0.8 + 2 = 2.8 s, and the error points at the child's own
             // lifetime.
             j["particleData"][2]["Particle"]["children"][0]["particles"]["lifetime"] = 2.5;
         },
         "particles.json: particleData[2].Particle.children[0].particles.lifetime: particles "
         "live until 3.3 s, but the effect is removed at 2.8 s (its duration + 2 s)"},
        {"a looping effect is never removed, so it may run long",
         [](json& j) {
             // Both edits matter: with looping off, a lifetime of 30 s would be refused like the
             // two cases above.
             j["particleData"][8]["Particle"]["particles"]["looping"] = true;
             j["particleData"][8]["Particle"]["particles"]["lifetime"] = 30;
         },
         ""},
        {"nameless effect", [](json& j) { j["particleData"][0]["Particle"]["name"] = ""; },
         "particles.json: particleData[0].Particle.name: must not be empty"},
        {"catalogue missing", [](json& j) { j.erase("particleData"); },
         "particles.json: particleData: missing field"},
        {"catalogue misspelt",
         [](json& j) {
             // The document now has an unknown key and also lacks a required one. The expected
             // message shows that the unknown key is reported first.
             j["particleDatas"] = j["particleData"];
             j.erase("particleData");
         },
         "particles.json: particleDatas: unknown field"},
    };
    // The unedited file must load, otherwise a refusal below could not be put down to the edit.
    ASSERT_EQ(LoadError(ShippedParticles()), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json file = ShippedParticles();
        c.change(file);
        EXPECT_EQ(LoadError(file), c.message);
    }
}

// The game loads the effect file with the rest, stops on a broken one naming it, and hands
// the catalogue to the particle manager of the gameplay scene.
TEST(ParticleCatalogue, GameContentLoadsItAndTheSceneCarriesTheManager) {
    testsupport::ShippedDataCopy data;
    const fs::path& dir = data.Dir();
    engine::World world;

    auto loaded = content::GameContent::Load(dir.string());
    ASSERT_TRUE(loaded) << loaded.ErrorMessage();
    // This refers into the loaded result, which therefore has to stay alive for the rest of the
    // test.
    const content::GameContent& c = **loaded;
    auto roots = content::GameplaySceneBuilder::BuildRoots(c);
    auto root = std::find_if(roots.begin(), roots.end(),
                             [](const auto& r) { return r->Name() == "ParticleManager"; });
    ASSERT_NE(root, roots.end());
    auto* manager = (*root)->GetComponent<services::ParticleManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->particleData.size(), c.particles.templates.size());
    for (size_t i = 0; i < c.particles.templates.size(); ++i) {
        // Addresses are compared, not contents: the manager must refer to the same template
        // objects the content owns, in the same order.
        EXPECT_EQ(manager->particleData[i].Particle.Get(), c.particles.templates[i].get());
    }

    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* message;
    };
    // Unlike the tables above, these cases share one directory. Each replaces or deletes the
    // entire file, so none depends on what the one before it left behind.
    const Case cases[] = {
        {"unknown kind",
         [&] {
             json j = ShippedParticles();
             j["particleData"][0]["Type"] = "Sparkle";
             // The temporary stream closes at the end of the statement, so the text is written out
             // before the load reads it.
             std::ofstream(dir / "particles.json", std::ios::trunc) << j.dump();
         },
         "particles.json: particleData[0].Type: unknown effect kind 'Sparkle'"},
        {"not JSON",
         [&] { std::ofstream(dir / "particles.json", std::ios::trunc) << "{ \"particleData\": "; },
         "particles.json: not valid JSON"},
        {"missing", [&] { fs::remove(dir / "particles.json"); }, "particles.json: cannot be read"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.breakIt();
        auto broken = content::GameContent::Load(dir.string());
        // The load must fail before its message is read, so a success stops the test here.
        ASSERT_FALSE(broken);
        EXPECT_EQ(broken.ErrorMessage(), k.message);
    }
}

}  // namespace
