#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "../../bench/AllocationCounter.h"
#include "../flow/LevelFlowFixture.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "engine/HeadlessHost.h"

namespace {

// The gameplay scene waiting for the player with a full grid of both families: once its
// first seconds have played, a frame allocates nothing, however long the player looks at it.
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

    const std::size_t before = g_allocations;
    host.StepFrames(120);
    EXPECT_EQ(g_allocations - before, 0u);
}

using battle::PlayerType;
using battle::PlayerWeapon;
using battletest::FixtureOptions;
using battletest::Look;
using flowtest::LevelFlowFixture;

// Nine against nine in full melee: once the fronts have met, a frame of the game (steering,
// strikes, hit texts and their tweens, effects, sounds) allocates nothing. Nobody dies, so
// the fight goes on for as long as the test watches it.
TEST(FrameAllocations, AWarmNineAgainstNineMeleeFightAllocatesNothing) {
    constexpr int perSide = 9;
    FixtureOptions o;
    o.physics = true;
    o.look = Look::Attackers;
    o.playerCells = perSide;
    o.enemyCells = perSide;
    o.columns = perSide;
    o.seed = 42;
    o.recordEvents = false;
    LevelFlowFixture f(o);
    for (auto* list : {&f.controller->ToysList_Melee, &f.controller->ToysList_Projectile}) {
        for (battle::Toys& toy : *list) {
            toy.health = 1000000000;
        }
    }
    for (int i = 0; i < perSide; ++i) {
        f.Place(PlayerType::Player, PlayerWeapon::Melee, 2, f.PlayerCell(i));
        f.Place(PlayerType::AI, PlayerWeapon::Melee, 2, f.EnemyCell(i));
    }
    f.Seconds(1);
    f.controller->StartFight();
    f.Seconds(16);
    // The fixture's own notes of what was asked for grow with the fight; the game keeps none.
    f.soundRequests.Stop();
    f.effectRequests.Stop();

    const std::size_t before = g_allocations;
    f.host.StepFrames(600);
    EXPECT_EQ(g_allocations - before, 0u);
}

}  // namespace
