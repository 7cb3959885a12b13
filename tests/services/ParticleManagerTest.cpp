#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/AdProbe.h"
#include "../support/ExpectNear.h"
#include "engine/EventRecorder.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Quat.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "services/ParticleManager.h"

namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vec3;
using services::ParticleClass;
using services::ParticleManager;
using services::ParticleType;
using Events = std::vector<std::string>;

// Notes when its object starts running, stops and is destroyed, under the object's name at
// that moment, with the game time.
class Journal : public engine::Cloneable<Journal> {
public:
    Events* events = nullptr;
    std::vector<double>* times = nullptr;

    void OnEnable() override { Note("enable"); }
    // Hidden first, or only torn down by the destruction.
    void OnDisable() override { Note(GetSceneObject().ActiveSelf() ? "disable" : "hide"); }
    void OnDestroy() override { Note("destroy"); }

private:
    void Note(const char* what) {
        if (events) {
            events->push_back(GetSceneObject().Name() + ":" + what);
            times->push_back(engine::Time::GameTime());
        }
    }
};

// A world whose one scene brings a particle manager (placed off the origin, so that placement
// under it shows) and a unit to parent effects to. The device has 4 GB unless a test says
// otherwise before the scene loads.
struct ParticleManagerTest : ::testing::Test {
    testsupport::AdProbe ads;
    std::vector<std::unique_ptr<SceneObject>> templates;
    std::vector<ParticleClass> catalogue;
    Events events;
    std::vector<double> times;
    engine::World world;
    engine::HeadlessHost host{world};

    static constexpr Vec3 ManagerPosition{10, 0, 0};
    static constexpr Vec3 TemplatePosition{0, 1, 0};
    static constexpr Vec3 TemplateEuler{0, 45, 0};

    ParticleManagerTest() {
        ads.InstallNow();  // services belong to a world: this one exists now
        // A one-second burst that stays where it is emitted; only the manager plays it.
        ParticleSystem& hit = AddEffect(ParticleType::Hit, "HitFx");
        hit.duration = 1;
        hit.burst = 3;
        hit.rate = 0;
        hit.speed = 0;
        hit.lifetime = 0.5f;
        hit.playOnAwake = false;
        ParticleSystem& aura = AddEffect(ParticleType::PostUpgradeEffect, "Aura");
        aura.duration = 1;
        aura.looping = true;
        aura.rate = 10;
        // The system sits on a child, behind a root without one.
        auto spawn = SceneObject::Create("SpawnFx");
        auto& core = spawn->AddChild(SceneObject::Create("Core")).AddComponent<ParticleSystem>();
        core.duration = 0.5f;
        core.burst = 5;
        catalogue.push_back({ParticleType::Spawn, spawn.get(), nullptr});
        templates.push_back(std::move(spawn));
    }
    ParticleSystem& AddEffect(ParticleType type, const char* name) {
        auto effect = SceneObject::Create(name);
        effect->GetTransform().SetLocalPosition(TemplatePosition);
        effect->GetTransform().SetLocalEulerAngles(TemplateEuler);
        auto& journal = effect->AddComponent<Journal>();
        journal.events = &events;
        journal.times = &times;
        auto& system = effect->AddComponent<ParticleSystem>();
        catalogue.push_back({type, effect.get(), nullptr});
        templates.push_back(std::move(effect));
        return system;
    }

    std::unique_ptr<SceneObject> MakeManager() const {
        auto root = SceneObject::Create("ParticleManager");
        root->GetTransform().SetLocalPosition(ManagerPosition);
        root->AddComponent<ParticleManager>().particleData = catalogue;
        return root;
    }

    void Start() {
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 scene.AddRoot(MakeManager());
                                 auto unit = SceneObject::Create("Unit");
                                 unit->GetTransform().SetLocalPosition({0, 0, 5});
                                 unit->GetTransform().SetLocalEulerAngles({0, 90, 0});
                                 scene.AddRoot(std::move(unit));
                             }}});
        ASSERT_TRUE(world.LoadSceneNow(0));
        host.StepFrame();
        ASSERT_TRUE(ParticleManager::Instance);
    }

    ParticleManager& Manager() { return *ParticleManager::Instance; }
    int Effects() { return Manager().GetTransform().ChildCount(); }
    int Managers() {
        int n = 0;
        world.ForEachLiveObject([&](SceneObject& o) {
            n += static_cast<int>(o.GetComponents<ParticleManager>().size());
        });
        return n;
    }
    // Steps until `ref` is hidden (or gone); the game time at that frame, or -1 if it still
    // shows at `limit`.
    double HiddenAt(const engine::Ref<SceneObject>& ref, double limit) {
        auto shows = [&ref] { return ref && ref->ActiveSelf(); };
        while (shows() && engine::Time::GameTime() < limit) {
            host.StepFrame();
        }
        return shows() ? -1 : engine::Time::GameTime();
    }
};

// The gate reads the device's memory once, at registration, rounded up to a tenth of a
// gigabyte; under 3.0 nothing is ever created and nobody hears of it.
TEST_F(ParticleManagerTest, TheMemoryGateCountsTenthsOfAGigabyte) {
    struct Case {
        const char* name;
        float reportedGb;
        float gateGb;
        bool shown;
    };
    const Case cases[] = {
        {"2048 MB", 2048 / 1024.0f, 2.0f, false}, {"2969 MB", 2969 / 1024.0f, 2.9f, false},
        {"2970 MB", 2970 / 1024.0f, 3.0f, true},  {"already a tenth under", 2.9f, 2.9f, false},
        {"already a tenth at", 3.0f, 3.0f, true}, {"4096 MB", 4.0f, 4.0f, true},
        {"no reading", 0.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ads.SetDeviceMemoryGb(c.reportedGb);
        engine::World device;
        engine::HeadlessHost frames(device);
        platform::AdService::SetCurrent(&ads);  // the ad service of this world
        SceneObject& managerObject = device.Add(MakeManager());
        frames.StepFrame();
        ParticleManager& manager = *ParticleManager::Instance;
        EXPECT_FLOAT_EQ(manager.DeviceMemoryGb(), c.gateGb);
        engine::EventRecorder<ParticleManager::Request> requests(manager,
                                                                 &ParticleManager::requested);

        // The reading is kept: the device changing its mind later changes nothing.
        ads.SetDeviceMemoryGb(c.shown ? 1.0f : 8.0f);
        engine::LogCapture log;
        SceneObject* fx = manager.spawnParticles(ParticleType::Hit, {1, 2, 3}, {});
        frames.StepFrame();
        EXPECT_EQ(fx != nullptr, c.shown);
        EXPECT_EQ(managerObject.GetTransform().ChildCount(), c.shown ? 1 : 0);
        EXPECT_EQ(manager.PS != nullptr, c.shown);
        EXPECT_TRUE(log.Entries().empty());
        ASSERT_EQ(requests.Values().size(), 1u) << "the request is noted either way";
        EXPECT_EQ(requests.Values()[0].type, ParticleType::Hit);
        EXPECT_EQ(requests.Values()[0].spawned, c.shown);
    }
}

// Where the copy goes: under the manager with the template's local placement, then under
// the given parent keeping its world placement; a non-zero position or rotation replaces the
// world one. The burst comes out where the effect ended up.
TEST_F(ParticleManagerTest, TheCopyIsPlacedUnderTheManagerOrTheParentAndPlayedThere) {
    Start();
    SceneObject* unit = world.Find("Unit");
    ASSERT_NE(unit, nullptr);
    const Vec3 templateWorld = ManagerPosition + TemplatePosition;
    struct Case {
        const char* name;
        Vec3 pos;
        Vec3 rot;
        bool toUnit;
        Vec3 worldPosition;
        Vec3 worldEuler;
    };
    const Case cases[] = {
        {"zero placement keeps the template's", {}, {}, false, templateWorld, TemplateEuler},
        {"position and rotation given", {3, 0, -2}, {0, 180, 0}, false, {3, 0, -2}, {0, 180, 0}},
        {"parent only keeps the world placement", {}, {}, true, templateWorld, TemplateEuler},
        {"parent, position and rotation", {1, 2, 3}, {30, 0, 0}, true, {1, 2, 3}, {30, 0, 0}},
        {"a hair from zero counts as zero",
         {1e-6f, 0, 0},
         {0, 0, 1e-6f},
         false,
         templateWorld,
         TemplateEuler},
    };
    // The second round plays the copies the first one left hidden: they start as new ones.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "new copies" : "hidden copies played again");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SceneObject* fx = Manager().spawnParticles(ParticleType::Hit, c.pos, c.rot,
                                                       c.toUnit ? &unit->GetTransform() : nullptr);
            ASSERT_NE(fx, nullptr);
            EXPECT_EQ(fx->Name(), "HitFx");
            EXPECT_TRUE(fx->ActiveInHierarchy());
            EXPECT_EQ(fx->Parent(), c.toUnit ? unit : &Manager().GetSceneObject());
            ExpectNear(fx->GetTransform().Position(), c.worldPosition);
            EXPECT_LT(engine::Quat::Angle(fx->GetTransform().Rotation(),
                                          engine::Quat::Euler(c.worldEuler)),
                      0.01f);
            EXPECT_EQ(Manager().particleData[0].particleHolder.Get(), fx);
            ParticleSystem* ps = fx->GetComponent<ParticleSystem>();
            EXPECT_EQ(Manager().PS.Get(), ps);
            host.StepFrame();
            ASSERT_EQ(ps->Particles().size(), 3u) << "the manager played it";
            ExpectNear(ps->Particles()[0].position, c.worldPosition);
        }
        host.AdvanceSeconds(4);
        EXPECT_EQ(Effects(), static_cast<int>(std::size(cases)))
            << "every copy is back under the manager, and none more was made";
    }
}

// Two effects about three seconds apart each run their own course: hidden in one
// frame, at their system's duration + 2 s, the first one untouched by the second's start.
TEST_F(ParticleManagerTest, EachOneOffEffectIsRemovedAtItsDurationPlusTwoSeconds) {
    Start();
    engine::Ref<SceneObject> first = Manager().spawnParticles(ParticleType::Hit, {1, 0, 0}, {});
    ASSERT_TRUE(first);
    first->SetName("first");
    const double firstAt = engine::Time::GameTime();
    host.AdvanceSeconds(2.95);
    ASSERT_TRUE(first) << "still there just before its time";
    ParticleSystem* firstSystem = first->GetComponent<ParticleSystem>();
    engine::Ref<SceneObject> second = Manager().spawnParticles(ParticleType::Hit, {2, 0, 0}, {});
    ASSERT_TRUE(second);
    second->SetName("second");
    const double secondAt = engine::Time::GameTime();
    EXPECT_GT(firstSystem->PlayTime(), 2.9f) << "not restarted by the second";
    EXPECT_EQ(firstSystem->EmittedCount(), 3);
    EXPECT_EQ(Manager().PS.Get(), second->GetComponent<ParticleSystem>());

    EXPECT_NEAR(HiddenAt(first, 10), firstAt + 3, 1.5 / 60);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_NEAR(HiddenAt(second, 10), secondAt + 3, 1.5 / 60);
    EXPECT_EQ(Effects(), 2) << "kept, hidden, for the next hits";

    // The next hit plays a hidden copy again, under the template's name.
    SceneObject* third = Manager().spawnParticles(ParticleType::Hit, {3, 0, 0}, {});
    EXPECT_TRUE(third == first.Get() || third == second.Get());
    EXPECT_EQ(third->Name(), "HitFx");
    EXPECT_EQ(Effects(), 2);
    // Named after their spawn, so both started under the template's name.
    EXPECT_EQ(events, (Events{"HitFx:enable", "HitFx:enable", "first:hide", "second:hide",
                              "HitFx:enable"}));
}

// The removal time comes from the first particle system found, here on a child; a looping
// effect is never removed by the manager.
TEST_F(ParticleManagerTest, TheSystemOnAChildSetsTheTimeAndLoopingEffectsStay) {
    Start();
    engine::Ref<SceneObject> spawn = Manager().spawnParticles(ParticleType::Spawn, {}, {});
    engine::Ref<SceneObject> aura =
        Manager().spawnParticles(ParticleType::PostUpgradeEffect, {0, 3, 0}, {});
    ASSERT_TRUE(spawn);
    ASSERT_TRUE(aura);
    EXPECT_EQ(Manager().PS.Get(), aura->GetComponent<ParticleSystem>());
    const double startedAt = engine::Time::GameTime();
    EXPECT_NEAR(HiddenAt(spawn, 10), startedAt + 2.5, 1.5 / 60);
    host.AdvanceSeconds(20);
    ASSERT_TRUE(aura);
    EXPECT_TRUE(aura->ActiveInHierarchy());
    EXPECT_TRUE(aura->GetComponent<ParticleSystem>()->IsEmitting());
    EXPECT_EQ(Effects(), 2) << "the aura, and the hidden spawn effect";
}

// Nothing is made for a kind the catalogue lacks, and the first entry of a kind wins. A
// template without a particle system breaks the catalogue's promise: it is reported and its
// copy goes at once.
TEST_F(ParticleManagerTest, KindsWithoutAPlayableEntryCreateNothing) {
    auto second = SceneObject::Create("LaterHit");
    second->AddComponent<ParticleSystem>();
    catalogue.push_back({ParticleType::Hit, second.get(), nullptr});
    templates.push_back(std::move(second));
    auto bare = SceneObject::Create("NoSystem");
    catalogue.push_back({ParticleType::MergeDecal, bare.get(), nullptr});
    templates.push_back(std::move(bare));
    catalogue.push_back({ParticleType::Drop, nullptr, nullptr});
    Start();

    struct Case {
        ParticleType type;
        bool logged;
    };
    for (Case c : {Case{ParticleType::Merge, false}, Case{ParticleType::spark, false},
                   Case{ParticleType::MergeDecal, true}, Case{ParticleType::Drop, true}}) {
        SCOPED_TRACE(services::ParticleTypeName(c.type));
        engine::LogCapture log;
        EXPECT_EQ(Manager().spawnParticles(c.type, {1, 1, 1}, {}), nullptr);
        host.StepFrame();
        EXPECT_EQ(Effects(), 0);
        EXPECT_EQ(log.Entries().size(), c.logged ? 1u : 0u);
        EXPECT_EQ(Manager().PS, nullptr);
    }

    SceneObject* fx = Manager().spawnParticles(ParticleType::Hit, {}, {});
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->Name(), "HitFx");
    EXPECT_EQ(Manager().particleData[0].particleHolder.Get(), fx);
    EXPECT_EQ(Manager().particleData[3].particleHolder, nullptr);
}

// Scene loads bring a manager each; the later ones destroy their whole object, and the first
// one's effects play on through the load and are removed on their own schedule.
TEST_F(ParticleManagerTest, ALaterManagerRemovesItselfAndEffectsOutliveSceneLoads) {
    Start();
    ParticleManager* first = &Manager();
    engine::Ref<SceneObject> fx = first->spawnParticles(ParticleType::Hit, {0, 0, 1}, {});
    const double startedAt = engine::Time::GameTime();
    engine::Ref<SceneObject> oldUnit = world.Find("Unit");
    for (int i = 0; i < 2; ++i) {
        world.ReloadActiveScene();
        host.StepFrames(2);
    }
    EXPECT_FALSE(oldUnit) << "the scene was replaced";
    EXPECT_EQ(&Manager(), first);
    EXPECT_EQ(Managers(), 1);
    ASSERT_TRUE(fx);

    auto duplicate = MakeManager();
    engine::Ref<SceneObject> child = &duplicate->AddChild(SceneObject::Create("Child"));
    engine::Ref<SceneObject> object = &world.Add(std::move(duplicate));
    EXPECT_EQ(&Manager(), first);
    host.StepFrame();
    EXPECT_FALSE(object);
    EXPECT_FALSE(child);

    EXPECT_NEAR(HiddenAt(fx, 10), startedAt + 3, 1.5 / 60);
}

}  // namespace
