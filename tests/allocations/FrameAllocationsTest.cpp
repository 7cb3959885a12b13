#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "../../bench/AllocationCounter.h"
#include "../flow/LevelFlowFixture.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "engine/HeadlessHost.h"
#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/PhysicsLayers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/UiInput.h"

namespace {

// The gameplay scene waiting for the player with a full grid of both families: once its
// first seconds have played, a frame allocates nothing, however long the player looks at it
// or moves the pointer over it.
TEST(FrameAllocations, AnIdlePreparationFrameAllocatesNothing) {
    app::GameSession session(testsupport::ShippedContent(), {});
    engine::PrefStore& prefs = session.World().Prefs();
    prefs.SetInt("Tutorial", 1);
    for (int i = 0; i < 9; ++i) {
        const std::string cell = "Cell_" + std::to_string(i);
        prefs.SetInt("Grid_" + cell, 2);
        prefs.SetInt("GridHasProjectile_" + cell, i % 2);
    }
    session.Start(false);
    engine::HeadlessHost host(session.World());
    host.AdvanceSeconds(3);
    // A pointer drifting across the top of the screen, where nothing takes it.
    auto drift = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            session.Input().QueueMove({10.0f + static_cast<float>(i % 50), 5.0f});
            host.StepFrame();
        }
    };
    drift(4);

    std::size_t before = g_allocations;
    host.StepFrames(120);
    EXPECT_EQ(g_allocations - before, 0u);
    before = g_allocations;
    drift(120);
    EXPECT_EQ(g_allocations - before, 0u) << "moving the pointer";
}

using battle::PlayerType;
using battle::PlayerWeapon;
using battletest::FixtureOptions;
using battletest::Look;
using flowtest::LevelFlowFixture;

// Both armies at the same level, with health no blow ends: nobody dies, so the fight goes on
// for as long as a test watches it. With `throwers`, every fifth unit throws.
void FillArmies(LevelFlowFixture& f, int perSide, bool throwers) {
    for (auto* list : {&f.controller->ToysList_Melee, &f.controller->ToysList_Projectile}) {
        for (battle::Toys& toy : *list) {
            toy.health = 1000000000;
        }
    }
    for (int i = 0; i < perSide; ++i) {
        const PlayerWeapon weapon =
            throwers && i % 5 == 4 ? PlayerWeapon::Projectile : PlayerWeapon::Melee;
        f.Place(PlayerType::Player, weapon, 2, f.PlayerCell(i));
        f.Place(PlayerType::AI, weapon, 2, f.EnemyCell(i));
    }
}

FixtureOptions Field(int perSide, int columns) {
    FixtureOptions o;
    o.physics = true;
    o.look = Look::Attackers;
    o.playerCells = perSide;
    o.enemyCells = perSide;
    o.columns = columns;
    o.seed = 42;
    o.recordEvents = false;
    return o;
}

struct Allocations {
    std::size_t game = 0;
    // The physics library's, whose blocks come from the block pool: those the pool could not
    // serve from blocks it already had.
    std::size_t physics = 0;
};

// Heap allocations over `frames` frames of a fight that has been going for `warmSeconds`.
Allocations AllocationsOfAWarmFight(LevelFlowFixture& f, double warmSeconds, int frames) {
    f.Seconds(1);
    f.controller->StartFight();
    f.Seconds(warmSeconds);
    // The fixture's own notes of what was asked for grow with the fight; the game keeps none.
    f.soundRequests.Stop();
    f.effectRequests.Stop();
    const std::size_t before = g_allocations;
    const std::size_t physicsBefore = engine::BulletMemory::HeapAllocations();
    f.host.StepFrames(frames);
    Allocations a;
    a.physics = engine::BulletMemory::HeapAllocations() - physicsBefore;
    a.game = g_allocations - before - a.physics;
    return a;
}

// Nine against nine in full fight: once the fronts have met, a frame of the game (steering,
// strikes, throws and the projectiles' flights and impacts, hit texts and their tweens,
// effects, sounds) and of the physics (new and ended pairs of bodies, projectiles joining and
// leaving) allocates nothing, for a long window after a short warm-up.
TEST(FrameAllocations, AWarmNineAgainstNineFightAllocatesNothing) {
    for (bool throwers : {false, true}) {
        SCOPED_TRACE(throwers ? "with throwers" : "melee");
        LevelFlowFixture f(Field(9, 9));
        FillArmies(f, 9, throwers);
        const Allocations a = AllocationsOfAWarmFight(f, 8, 1200);
        EXPECT_EQ(a.game, 0u);
        EXPECT_EQ(a.physics, 0u);
    }
}

// Five hundred against five hundred, melee, and with a fifth of them throwers, on a field wider
// than its ground (shots thrown past the edge fall away and go). The fight keeps reaching new
// peaks of contacts, pairs, shots in flight and hits for about twenty seconds; past them a
// frame of the game and of the physics allocates nothing, for twenty seconds more. Left out of
// the sanitizer build, where its 5,400 frames of a thousand units take many minutes.
TEST(FrameAllocations, AWarmFiveHundredAgainstFiveHundredFightAllocatesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    for (bool throwers : {false, true}) {
        SCOPED_TRACE(throwers ? "with throwers" : "melee");
        LevelFlowFixture f(Field(500, 25));
        FillArmies(f, 500, throwers);
        const Allocations a = AllocationsOfAWarmFight(f, 25, 1200);
        EXPECT_EQ(a.game, 0u);
        EXPECT_EQ(a.physics, 0u);
        if (throwers) {
            EXPECT_GT(engine::PhysicsWorld::Current()->BodyCount(), 1000) << "shots in flight";
        }
    }
}

// Bodies come and go all the time, as thrown shots do: each is instantiated from a template,
// falls onto the ground beside another (compound against compound: their colliders sit off
// their centres), rests a while and is destroyed. Once warm, a frame allocates nothing, the
// physics library included.
TEST(PhysicsAllocations, BodiesComingAndGoingAllocateNothingOnceWarm) {
    engine::PhysicsLayers::Reset();
    engine::World world;
    world.AddSubsystem<engine::PhysicsWorld>();
    auto ground = engine::SceneObject::Create("Ground");
    ground->GetTransform().SetLocalPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>().size = {30, 1, 30};
    world.Add(std::move(ground));

    auto shot = engine::SceneObject::Create("Shot");
    shot->AddComponent<engine::SphereCollider>().center = {0, 0.25f, 0};
    shot->AddComponent<engine::BoxCollider>().center = {0, -0.1f, 0.2f};
    shot->AddComponent<engine::Rigidbody>();

    // Ten spots in touching pairs: each new body takes the spot of the oldest, which goes.
    std::array<engine::Ref<engine::SceneObject>, 10> spots;
    int frame = 0;
    int made = 0;
    auto step = [&] {
        if (frame % 6 == 0) {
            const int spot = made++ % 10;
            world.Destroy(spots[static_cast<std::size_t>(spot)].Get());
            const float x =
                3.0f * static_cast<float>(spot / 2) + 0.45f * static_cast<float>(spot % 2);
            spots[static_cast<std::size_t>(spot)] =
                world.Instantiate(*shot, {x, 1, 0}, engine::Quat::Identity());
        }
        world.Step(1.0f / 60);
        ++frame;
    };
    for (int i = 0; i < 300; ++i) {
        step();
    }
    const std::size_t before = g_allocations;
    for (int i = 0; i < 600; ++i) {
        step();
    }
    EXPECT_EQ(g_allocations - before, 0u);
    engine::PhysicsLayers::Reset();
}

// The world's lists of pending destroys trade places with lent lists as it works through
// them: a burst of destroys grows a list once, and later bursts no larger allocate nothing.
TEST(FrameAllocations, BurstsOfDestroysGrowTheirListsOnce) {
    engine::World world;
    auto probe = engine::SceneObject::Create("Probe");
    std::vector<engine::Ref<engine::SceneObject>> objects;
    auto destroy = [&](std::size_t first, std::size_t count) {
        for (std::size_t i = first; i < first + count; ++i) {
            world.Destroy(objects[i].Get());
        }
        world.Step(1.0f / 60);
        world.Step(1.0f / 60);
    };
    // A first burst of everything, so that the handle table has room for what follows.
    for (int round = 0; round < 2; ++round) {
        objects.clear();
        for (int i = 0; i < 2000; ++i) {
            objects.emplace_back(world.Instantiate(*probe));
        }
        world.Step(1.0f / 60);
        if (round == 0) {
            destroy(0, objects.size());
        }
    }
    const std::size_t before = g_allocations;
    for (std::size_t first = 0; first < objects.size(); first += 400) {
        destroy(first, 400);
    }
    EXPECT_EQ(g_allocations - before, 0u);
}

}  // namespace
