/*
 * Runs single grid cells through a unit's life: spawned as a copy of a template, grown to size,
 * picked up, dropped, saved to the preference store and loaded again. Tests build a fresh
 * GridFixture per case, act on one cell, then step frames by hand when an animation has to finish.
 * Persistence is checked on the raw keys, and by seeding a second fixture with values taken from
 * the first. A cell's flag, its CarryObj and the unit's parent are compared together, because they
 * have to change in step.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "battle/GridBox.h"
#include "engine/Log.h"

namespace battletest {
namespace {

using Calls = std::vector<std::string>;

// Copies the store into a plain map, so the values outlive the fixture that owns the store and can
// seed another one.
std::map<std::string, int32_t> SavedValues(engine::PrefStore& prefs) {
    std::map<std::string, int32_t> out;
    for (const auto& [key, value] : prefs.All()) {
        out[key] = value;
    }
    return out;
}

// ---- SpawnObj ----

TEST(GridBoxSpawn, CopyStandsInTheCellOnTheLayerOfItsFamilyAndSide) {
    // Family and side together pick the layer, so all four pairings are listed; a mix-up of either
    // one lands on a different name.
    struct Case {
        PlayerWeapon weapon;
        PlayerType side;
        const char* layer;
    };
    const Case cases[] = {
        {PlayerWeapon::Melee, PlayerType::Player, "Ally_Tesskar"},
        {PlayerWeapon::Melee, PlayerType::AI, "Enemy_Tesskar"},
        {PlayerWeapon::Projectile, PlayerType::Player, "Ally_Vorbin"},
        {PlayerWeapon::Projectile, PlayerType::AI, "Enemy_Vorbin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        GridFixture f;
        battle::GridBox& cell = f.PlayerCell(4);
        const battle::Toys& toy = f.List(c.weapon)[2];
        ObjProperties& model = *toy.Toy_1;
        cell.SpawnObj(model, c.side, toy, false);

        // These stop the case on failure, since the checks below go through the unit pointer.
        ASSERT_TRUE(cell.IsOqupied);
        ObjProperties* unit = cell.CarryObj.Get();
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit, &model) << "the cell must hold a copy, not the template";
        EXPECT_EQ(engine::PhysicsLayers::LayerToName(unit->GetSceneObject().Layer()), c.layer);
        // Setting the layer before copying would also give the unit the right layer, but would
        // leave the shared template changed for later spawns.
        EXPECT_EQ(model.GetSceneObject().Layer(), 0) << "the template keeps its layer";
        EXPECT_EQ(unit->GetTransform().Parent(), &cell.GetTransform());
        EXPECT_EQ(unit->ParentGridBox.Get(), &cell);
        EXPECT_EQ(unit->_PlayerType, c.side);
        EXPECT_EQ(unit->GetTransform().Position(), cell.GetTransform().Position());
        EXPECT_EQ(unit->GetTransform().LocalRotation(), engine::Quat::Identity());
        // No frame has run since the spawn, so this is the starting scale of the entrance and not
        // a point along it.
        EXPECT_EQ(unit->GetTransform().LocalScale(), engine::Vec3::Zero()) << "it grows in";
        // SetValues ran on the copy: the entry's numbers, idle, kinematic.
        EXPECT_EQ(unit->health, toy.health);
        EXPECT_EQ(unit->damage, toy.Damage);
        // The whole call list is compared, so a second call or a different one fails as well as a
        // missing one.
        EXPECT_EQ(GridFixture::Probe(*unit).calls, Calls{"Idle"});
        EXPECT_TRUE(unit->Rb->IsKinematic());
    }
}

TEST(GridBoxSpawn, OccupiedCellRefusesBothSpawnAndDrop) {
    GridFixture f;
    battle::GridBox& cell = f.PlayerCell(1);
    ObjProperties* standing = f.PlacePlayer(PlayerWeapon::Melee, 0, 1);
    ASSERT_NE(standing, nullptr);

    // The entry differs from the standing unit in both family and level, so a wrongful replacement
    // could not pass for the old unit.
    const battle::Toys& other = f.List(PlayerWeapon::Projectile)[3];
    cell.SpawnObj(*other.Toy_1, PlayerType::Player, other, false);
    EXPECT_EQ(cell.CarryObj.Get(), standing);
    // Counting children catches a copy that was made and attached although CarryObj still names
    // the old unit.
    EXPECT_EQ(cell.GetTransform().ChildCount(), 1) << "no second unit was created";

    ObjProperties* moved = f.PlacePlayer(PlayerWeapon::Melee, 1, 2);
    // Picking up detaches the unit but leaves ParentGridBox on cell 2, which is why the refused
    // drop is still expected to name cell 2 at the end.
    ASSERT_EQ(f.PlayerCell(2).PickObj(), moved);
    cell.DropObj(*moved);
    EXPECT_EQ(cell.CarryObj.Get(), standing);
    EXPECT_EQ(moved->GetTransform().Parent(), nullptr) << "the refused unit stays detached";
    EXPECT_EQ(moved->ParentGridBox.Get(), &f.PlayerCell(2));
}

TEST(GridBoxSpawn, GrowsToFullSizeInTheTimeOfItsEntrance) {
    struct Case {
        bool upgraded;
        double seconds;
        bool overshoots;
    };
    // A new character comes in slowly and steadily; every other unit pops in and bounces.
    const Case cases[] = {{true, 1.35, false}, {false, 0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upgraded ? "upgraded" : "plain");
        GridFixture f;
        battle::GridBox& cell = f.PlayerCell(0);
        const battle::Toys& toy = f.List(PlayerWeapon::Melee)[0];
        cell.SpawnObj(*toy.Toy_1, PlayerType::Player, toy, c.upgraded);
        engine::Transform& t = cell.CarryObj->GetTransform();

        const double start = f.Now();
        // Time at which the scale last reached 1 and stayed there; -1 while it is away from 1. A
        // unit that never settles keeps -1 and fails the time check.
        double settledAt = -1;
        float peak = 0;
        float previous = 0;
        bool monotonic = true;
        // With the sixtieth-of-a-second step that the tolerance below assumes, 150 frames cover
        // 2.5 s, well past the longer 1.35 s entrance.
        for (int frame = 0; frame < 150; ++frame) {
            f.Frames(1);
            engine::Vec3 s = t.LocalScale();
            ASSERT_FLOAT_EQ(s.x, s.y);
            ASSERT_FLOAT_EQ(s.x, s.z);
            peak = std::max(peak, s.x);
            // Equal neighbours are allowed, because the scale rests at 1 for the remaining frames
            // once the entrance is over.
            monotonic = monotonic && s.x >= previous;
            previous = s.x;
            bool full = std::abs(s.x - 1.0f) < 1e-5f;
            // Leaving full size clears the time. A bouncing unit can pass through 1 on its way to
            // the peak, and that crossing must not count as settled.
            if (!full) {
                settledAt = -1;
            } else if (settledAt < 0) {
                settledAt = f.Now() - start;
            }
        }
        // The tolerance is one and a half frames, since arrival can only be noticed on a frame
        // boundary.
        EXPECT_NEAR(settledAt, c.seconds, 1.5 / 60);
        if (c.overshoots) {
            // The lower bound asks for a visible bounce rather than a rounding error above 1, and
            // the upper one keeps it modest.
            EXPECT_GT(peak, 1.02f);
            EXPECT_LT(peak, 1.2f);
        } else {
            EXPECT_LE(peak, 1.0f);
            EXPECT_TRUE(monotonic);
        }
    }
}

// ---- PickObj / DropObj ----

TEST(GridBoxPick, EmptyCellGivesNothing) {
    GridFixture f;
    EXPECT_EQ(f.PlayerCell(3).PickObj(), nullptr);
    // Picking from an empty cell must also leave it free, or later drops would be refused.
    EXPECT_FALSE(f.PlayerCell(3).IsOqupied);
}

TEST(GridBoxPick, PickedUnitSlidesIntoTheCellItIsDroppedOnIn0_25s) {
    // Back into its own cell, and into another free cell.
    for (int target : {4, 7}) {
        // Target 4 is the cell the unit came from, 7 a different one; ParentGridBox must be right
        // in both cases, though only the second changes it.
        SCOPED_TRACE(target);
        GridFixture f;
        battle::GridBox& home = f.PlayerCell(4);
        ObjProperties* unit = f.PlacePlayer(PlayerWeapon::Melee, 1, 4);
        ASSERT_NE(unit, nullptr);
        f.Seconds(0.6);  // past the entrance

        // Read before the pick, so it shows that detaching keeps the world position, and then
        // serves as the base for the drag offset.
        engine::Vec3 where = home.GetTransform().Position();
        ASSERT_EQ(home.PickObj(), unit);
        EXPECT_FALSE(home.IsOqupied);
        EXPECT_EQ(home.CarryObj.Get(), nullptr);
        EXPECT_EQ(unit->GetTransform().Parent(), nullptr);
        EXPECT_EQ(unit->GetTransform().Position(), where) << "it stays where it was";
        EXPECT_EQ(unit->ParentGridBox.Get(), &home) << "it still names its cell";

        // Dragged away and released.
        unit->GetTransform().SetPosition(where + engine::Vec3{3, 1, 2});
        battle::GridBox& cell = f.PlayerCell(target);
        cell.DropObj(*unit);
        EXPECT_TRUE(cell.IsOqupied);
        EXPECT_EQ(cell.CarryObj.Get(), unit);
        EXPECT_EQ(unit->GetTransform().Parent(), &cell.GetTransform());
        EXPECT_EQ(unit->ParentGridBox.Get(), &cell);
        // The drop restores the unit's own scale at once; only the position is animated.
        EXPECT_EQ(unit->GetTransform().LocalScale(), unit->Scale);

        const engine::Vec3 goal = cell.GetTransform().Position();
        const double start = f.Now();
        double arrivedAt = -1;
        // Forty frames run well beyond the 0.25 s slide, so a unit that arrives and then drifts
        // off again has its time cleared and fails.
        for (int frame = 0; frame < 40; ++frame) {
            f.Frames(1);
            bool there = engine::Vec3::Distance(unit->GetTransform().Position(), goal) < 1e-4f;
            if (!there) {
                arrivedAt = -1;
            } else if (arrivedAt < 0) {
                arrivedAt = f.Now() - start;
            }
        }
        EXPECT_NEAR(arrivedAt, 0.25, 1.5 / 60);
        EXPECT_EQ(cell.CarryObj.Get(), unit);
    }
}

// ---- Save / Load / check ----

TEST(GridBoxSave, SavedUnitThenEmptyCellLeavesTheFamilyFlagAndLoadsNothing) {
    // Declared outside the block because the first fixture is gone by the time the second one is
    // built from it.
    std::map<std::string, int32_t> saved;
    {
        GridFixture f;
        battle::GridBox& cell = f.PlayerCell(2);
        ASSERT_NE(f.PlacePlayer(PlayerWeapon::Projectile, 3, 2), nullptr);
        // Spawn saves the player's cell.
        EXPECT_EQ(f.world.Prefs().GetInt("Grid_Cell_2", -99), 3);
        // The -99 default stands for a missing key, which keeps it apart from -1, the value of a
        // cell saved as empty.
        EXPECT_EQ(f.world.Prefs().GetInt("GridHasProjectile_Cell_2", -99), 1);

        cell.PickObj();
        // Save has to follow the pick: it records what the cell holds at that moment, here
        // nothing.
        cell.Save();
        EXPECT_EQ(f.world.Prefs().GetInt("Grid_Cell_2", -99), -1);
        // Emptying rewrites the level but not the family flag, so a flag of 1 does not mean that a
        // unit is there. Loading has to go by the level.
        EXPECT_EQ(f.world.Prefs().GetInt("GridHasProjectile_Cell_2", -99), 1);
        saved = SavedValues(f.world.Prefs());
    }
    // The leftover flag travels along with the -1, so this load fails if the flag alone is enough
    // to create a unit.
    GridFixture next({.save = saved});
    next.controller->LoadPlayers();
    EXPECT_TRUE(next.controller->PlayerObjects.empty());
    for (const auto& cell : next.playerGrid->Grid) {
        EXPECT_FALSE(cell->IsOqupied) << cell->GetSceneObject().Name();
    }
}

TEST(GridBoxSave, DestroyedUnitSavesAsEmpty) {
    // Destroyed in this frame (still reachable until the frame ends) and in an earlier one.
    for (int framesAfter : {0, 1}) {
        SCOPED_TRACE(framesAfter);
        GridFixture f;
        ObjProperties* unit = f.PlacePlayer(PlayerWeapon::Melee, 2, 0);
        ASSERT_NE(unit, nullptr);
        f.world.Destroy(&unit->GetSceneObject());
        // Zero frames leaves the destroyed unit reachable through the cell, so Save must notice
        // the destruction itself and not rely on a null handle.
        f.Frames(framesAfter);
        f.PlayerCell(0).Save();
        EXPECT_EQ(f.world.Prefs().GetInt("Grid_Cell_0", -99), -1);
        EXPECT_EQ(f.world.Prefs().GetInt("GridHasProjectile_Cell_0", -99), 0);
    }
}

TEST(GridBoxLoad, RestoresEachSavedCellAndSkipsLevelsOutsideTheCatalogue) {
    // A cell is stored as two keys, level and family flag. Cell 8 holds level 2 with flag 1, and
    // the evolved key for that character turns its expected name from Projectile_2_S1 into
    // Projectile_2_S2.
    GridFixture f({.save = {
                       {"Grid_Cell_0", 2},
                       {"GridHasProjectile_Cell_0", 0},
                       {"Grid_Cell_3", 1},
                       {"GridHasProjectile_Cell_3", 1},
                       {"Grid_Cell_4", 99},  // catalogue shortened since
                       {"Grid_Cell_5", 8},   // one past the projectile list
                       {"GridHasProjectile_Cell_5", 1},
                       {"Grid_Cell_6", -1},  // emptied: the family flag is left over
                       {"GridHasProjectile_Cell_6", 1},
                       {"Grid_Cell_8", 2},
                       {"GridHasProjectile_Cell_8", 1},
                       {"Player_12_Evolved", 1},  // the projectile character of level 2
                   }});
    // Capture has to start before the load, which is when the warnings are written.
    engine::LogCapture log;
    f.controller->LoadPlayers();

    std::map<std::string, std::string> restored;
    // Collects whatever stands in the grid, so the exact map comparison also fails on a unit in a
    // cell that should have been skipped.
    for (const auto& cell : f.playerGrid->Grid) {
        if (cell->IsOqupied) {
            restored[cell->GetSceneObject().Name()] = cell->CarryObj->GetSceneObject().Name();
        }
    }
    const std::map<std::string, std::string> expected = {
        {"Cell_0", "Melee_2_S1"}, {"Cell_3", "Projectile_1_S1"}, {"Cell_8", "Projectile_2_S2"}};
    EXPECT_EQ(restored, expected);

    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Cell_4"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "99"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Cell_5"));

    // Enlisted in grid order, tagged, carrying their saved level.
    std::vector<std::string> army;
    // PlayerObjects is walked in its own order, so the comparison covers the order of enlisting as
    // well as its members.
    for (const auto& unit : f.controller->PlayerObjects) {
        army.push_back(unit->ParentGridBox->GetSceneObject().Name() + ":" +
                       std::to_string(unit->ObjLevel) + ":" + unit->GetSceneObject().Tag());
    }
    EXPECT_EQ(army, (Calls{"Cell_0:2:Player", "Cell_3:1:Player", "Cell_8:2:Player"}));
    // Skipped cells keep what was saved, so nothing is lost to a later, longer catalogue.
    EXPECT_EQ(f.world.Prefs().GetInt("Grid_Cell_4", -99), 99);
}

TEST(GridBoxCheck, RaisesTheHighestSavedLevelOnly) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> save;
        int32_t expected;  // -99: the key stays absent
    };
    const Case cases[] = {
        {"raised from nothing", {{"Grid_Cell_0", 3}}, 3},
        {"higher record kept", {{"Grid_Cell_0", 3}, {"SpawnLevel", 5}}, 5},
        {"equal record kept", {{"Grid_Cell_0", 2}, {"SpawnLevel", 2}}, 2},
        {"empty cell leaves it", {{"Grid_Cell_0", -1}, {"SpawnLevel", 2}}, 2},
        {"no saved cell writes nothing", {}, -99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f({.save = c.save});
        // No unit is placed and nothing is loaded first, so the level can only come from the saved
        // key. With 3 saved and a record of 5, the record stays 5.
        f.PlayerCell(0).check();
        EXPECT_EQ(f.world.Prefs().GetInt("SpawnLevel", -99), c.expected);
    }
}

}  // namespace
}  // namespace battletest
