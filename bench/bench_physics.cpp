#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {

using engine::SceneObject;
using engine::Vec3;

constexpr float Dt = 0.02f;
constexpr int ClusterSize = 10;

// Counts the contact hooks a unit hears, so delivery is part of what is measured.
class ContactCounter : public engine::Cloneable<ContactCounter> {
public:
    long* counter = nullptr;
    void OnContactEnter(const engine::Contact&) override { ++*counter; }
    void OnContactStay(const engine::Contact&) override { ++*counter; }
    void OnContactExit(const engine::Contact&) override { ++*counter; }
};

// Standing capsules on a ground slab, in clusters of ten packed tightly enough to touch. With
// `offCentre` each capsule sits above its object's origin, as a unit's does (its body is then a
// compound of one child).
struct Battlefield {
    explicit Battlefield(int units, bool offCentre = false) {
        physics = &world.AddSubsystem<engine::PhysicsWorld>();
        auto ground = SceneObject::Create("Ground");
        ground->GetTransform().SetLocalPosition({0, -0.5f, 0});
        ground->AddComponent<engine::BoxCollider>().size = {400, 1, 400};
        world.Add(std::move(ground));
        int clusters = (units + ClusterSize - 1) / ClusterSize;
        int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(clusters))));
        for (int i = 0; i < units; ++i) {
            int cluster = i / ClusterSize;
            int slot = i % ClusterSize;
            Vec3 centre{6.0f * static_cast<float>(cluster % perRow), 0,
                        6.0f * static_cast<float>(cluster / perRow)};
            float angle = 2 * std::numbers::pi_v<float> * static_cast<float>(slot) / 9;
            Vec3 offset = slot == 0 ? Vec3{} : Vec3{std::cos(angle), 0, std::sin(angle)} * 0.75f;
            auto o = SceneObject::Create("Unit");
            const Vec3 lift{0, 0.9f, 0};
            o->GetTransform().SetLocalPosition(centre + offset + (offCentre ? Vec3{} : lift));
            auto& capsule = o->AddComponent<engine::CapsuleCollider>();
            capsule.radius = 0.4f;
            capsule.height = 1.8f;
            if (offCentre) {
                capsule.center = lift;
            }
            auto& rb = o->AddComponent<engine::Rigidbody>();
            rb.SetConstraints(engine::FreezeRotation);
            o->AddComponent<ContactCounter>().counter = &contacts;
            SceneObject& live = world.Add(std::move(o));
            bodies.push_back(&rb);
            centres.push_back(centre);
            (void)live;
        }
    }

    // Every unit walks toward its cluster's centre, pressing into its neighbours.
    void March() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            Vec3 to = centres[i] - bodies[i]->Position();
            to.y = 0;
            bodies[i]->SetVelocity(to.Normalized() * 1.5f + Vec3{0, bodies[i]->Velocity().y, 0});
        }
    }

    void Step() { physics->OnPhysicsStep(world, Dt); }

    engine::World world;
    engine::PhysicsWorld* physics = nullptr;
    std::vector<engine::Rigidbody*> bodies;
    std::vector<Vec3> centres;
    long contacts = 0;
};

void Report(benchmark::State& state, const Battlefield& field, long contactsBefore) {
    state.counters["hooks/step"] =
        benchmark::Counter(static_cast<double>(field.contacts - contactsBefore) /
                           static_cast<double>(state.iterations()));
}

// Units left standing: the simulation lets resting clusters sleep.
void BM_PhysicsStepResting(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)));
    for (int i = 0; i < 100; ++i) {
        field.Step();
    }
    long before = field.contacts;
    for (auto _ : state) {
        field.Step();
    }
    Report(state, field, before);
}
BENCHMARK(BM_PhysicsStepResting)->Arg(20)->Arg(100)->Arg(1000);

// Units kept moving into each other: every body awake, every contact refreshed. Arguments:
// units; 1 for capsules off their bodies' origins (the game's units), 0 for centred ones.
void BM_PhysicsStepMarching(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (int i = 0; i < 50; ++i) {
        field.March();
        field.Step();
    }
    long before = field.contacts;
    for (auto _ : state) {
        field.March();
        field.Step();
    }
    Report(state, field, before);
}
BENCHMARK(BM_PhysicsStepMarching)
    ->ArgsProduct({{20, 100, 1000}, {0, 1}})
    ->ArgNames({"units", "offCentre"});

}  // namespace
