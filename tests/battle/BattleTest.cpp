/*
 * Drives PlayerController through a battle: filling the enemy army, placing units, starting the
 * fight, pairing opponents, reacting to deaths and announcing the end. Each test builds its own
 * GridFixture, places units in cells, calls the controller or a unit's OnDie, then reads the army
 * lists, saved prefs, sound cues, announced events and the calls recorded by each unit's probe.
 * Order matters within a test: units stand before StartFight, and probe records are cleared after
 * it, so that later checks see only what a death or an ending caused. Pairing and enemy levels are
 * drawn at random, so those tests fix seeds or accept any permitted outcome.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GridFixture.h"
#include "battle/PlayerController.h"
#include "engine/Log.h"

namespace battletest {
namespace {

using battle::PlayerController;
using Calls = std::vector<std::string>;
using services::SoundType;

// "cell:family:level:layer:tag" for every unit of an army, in list order.
Calls Describe(const std::vector<engine::Ref<ObjProperties>>& army) {
    // Each unit must stand in a cell, since its ParentGridBox is followed without a check. One
    // string per unit lets a single comparison cover cell, family, level, layer, tag and list
    // order, and a failure prints the whole army.
    Calls out;
    for (const auto& unit : army) {
        const engine::SceneObject& o = unit->GetSceneObject();
        out.push_back(unit->ParentGridBox->GetSceneObject().Name() + ":" +
                      (unit->_PlayerWeapon == PlayerWeapon::Melee ? "M" : "P") +
                      std::to_string(unit->ObjLevel) + ":" +
                      engine::PhysicsLayers::LayerToName(o.Layer()) + ":" + o.Tag());
    }
    return out;
}

// Forgets what the probes have recorded so far. Without this the Idle and DuringFight calls made
// by StartFight would mix with those under test.
void ClearCalls(const std::vector<ObjProperties*>& units) {
    for (ObjProperties* u : units) {
        GridFixture::Probe(*u).calls.clear();
    }
}

// ---- Reset: purchase level and the enemy army ----

TEST(PlayerControllerReset, PurchaseLevelRisesEveryFiveLevelsUpToTheCatalogueTop) {
    struct Case {
        int32_t visibleLevel;
        int32_t spawnLevel;
    };
    // One step per five levels, rounded down: 4 stays at 0, 5 gives 1 and 12 gives 2. Level 60
    // would give 12 but is held at 7.
    const Case cases[] = {{0, 0}, {4, 0}, {5, 1}, {12, 2}, {60, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibleLevel);
        GridFixture f({.resetArmy = true, .save = {{"VisibleLevelId", c.visibleLevel}}});
        EXPECT_EQ(core::GameData::SpawnLevel, c.spawnLevel);
        EXPECT_FALSE(f.controller->referee->IsFighiting);
    }
}

TEST(PlayerControllerReset, ProjectileBandTakesTheFirstCellsAndMeleeTheNext) {
    // Two projectile units of level 1 (130 each) fit 260; melee level 0 (100 each) fits
    // twice into 250 and the third does not.
    GridFixture f({.level = NormalLevel(Band(1, 1, 260), Band(0, 0, 250)), .resetArmy = true});
    // The projectile band spends exactly 260 on two units of 130, so an exact fit counts as
    // affordable. The melee band has 50 left after two units of 100 and stops. Cells fill in index
    // order, with projectiles first.
    const Calls army = {"Enemy_0:P1:Enemy_Vorbin:AI", "Enemy_1:P1:Enemy_Vorbin:AI",
                        "Enemy_2:M0:Enemy_Tesskar:AI", "Enemy_3:M0:Enemy_Tesskar:AI"};
    EXPECT_EQ(Describe(f.controller->AIObjects), army);
    EXPECT_TRUE(f.controller->PlayerObjects.empty());
    for (const auto& unit : f.controller->AIObjects) {
        EXPECT_EQ(unit->_PlayerType, PlayerType::AI);
    }
    EXPECT_FALSE(f.world.Prefs().HasKey("Grid_Enemy_0")) << "the enemy grid is never saved";

    // A second reset starts new lists; the units already standing keep their cells.
    f.controller->Reset();
    // The same record and budgets buy the same four units, but cells 0 to 3 are still taken, so
    // they land in 4 to 7. The list holds only the new four.
    const Calls again = {"Enemy_4:P1:Enemy_Vorbin:AI", "Enemy_5:P1:Enemy_Vorbin:AI",
                         "Enemy_6:M0:Enemy_Tesskar:AI", "Enemy_7:M0:Enemy_Tesskar:AI"};
    EXPECT_EQ(Describe(f.controller->AIObjects), again);
}

TEST(PlayerControllerReset, BossLevelPutsTheBossAloneInTheMiddleCell) {
    // The budget would pay for two bosses; the middle cell holds one. The normal bands of
    // the record are not read.
    GridFixture f(
        {.level = BossLevel(Band(1, 1, 2 * GridFixture::BossHealth[1])), .resetArmy = true});
    ASSERT_EQ(f.controller->AIObjects.size(), 1u);
    ObjProperties& boss = *f.controller->AIObjects[0];
    EXPECT_EQ(boss.ParentGridBox.Get(), &f.EnemyCell(5));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. It
    // leaves open whatever follows the level in the name.
    EXPECT_EQ(boss.GetSceneObject().Name().rfind("Boss_1_", 0), 0u) << boss.GetSceneObject().Name();
    EXPECT_TRUE(boss.IsBoss);
    // Walks all nine cells, not just the boss's own, to show that the unspent half of the budget
    // did not put a second boss in another cell.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(f.EnemyCell(i).IsOqupied, i == 5) << i;
    }
}

TEST(PlayerControllerSpawnAi, BandsDrawLevelsFromTheirRangeAndSpendTheBudget) {
    struct Case {
        const char* name;
        int minLevel, maxLevel, budget;
        bool projectile;
        int cells;
        int32_t health;  // overrides every entry's health when not 0
        std::set<int32_t> levels;
        size_t units;
    };
    const int32_t plenty = 1000000;
    // The upper bound is exclusive when it lies above the lower one: 2 to 5 yields 2, 3 and 4.
    // Equal bounds yield that one level, and reversed bounds yield the lower-bound argument, 5.
    // Bounds of -3 and 50 are cut to the list's entries 0 to 6. With 250 to spend at 100 each, two
    // units fit. With 5000 the money would cover fifty, but nine cells hold nine and the call must
    // still return.
    const Case cases[] = {
        {"2 to 5 draws 2, 3 and 4", 2, 5, plenty, false, 60, 0, {2, 3, 4}, 60},
        {"a single level", 3, 3, plenty, false, 30, 0, {3}, 30},
        {"bounds clamped to the list", -3, 50, plenty, true, 60, 0, {0, 1, 2, 3, 4, 5, 6}, 60},
        {"min above max draws min", 5, 2, plenty, false, 9, 0, {5}, 9},
        {"nothing fits the budget", 0, 3, 100, false, 9, 120, {}, 0},
        {"no budget", 0, 3, 0, false, 9, 0, {}, 0},
        {"stops at the first unit that does not fit", 0, 0, 250, false, 9, 0, {0}, 2},
        {"a full grid still spends the budget and ends", 0, 0, 100 * 50, false, 9, 0, {0}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The grid is sized per case, because with plenty of money the number of cells is what
        // limits the draws. Sixty draws under a fixed seed give every level of the range a
        // repeatable chance to appear.
        GridFixture f({.enemyCells = c.cells, .seed = 11});
        // Must happen before SpawnAi, as health is also the price of a unit. A level 0 melee unit
        // costs 100 and would fit a budget of 100 exactly; at 120 for every entry no draw can fit,
        // whichever level comes up.
        if (c.health != 0) {
            for (auto* list : {&f.controller->ToysList_Melee, &f.controller->ToysList_Projectile}) {
                for (battle::Toys& toy : *list) {
                    toy.health = c.health;
                }
            }
        }
        f.controller->SpawnAi(c.minLevel, c.maxLevel, c.budget, c.projectile);

        // Comparing whole sets checks both directions: no level outside the range was drawn, and
        // none inside it was left out.
        std::set<int32_t> levels;
        for (const auto& unit : f.controller->AIObjects) {
            levels.insert(unit->ObjLevel);
            EXPECT_EQ(unit->_PlayerWeapon,
                      c.projectile ? PlayerWeapon::Projectile : PlayerWeapon::Melee);
            // The level stamped on the unit is the entry it was made from.
            std::string family = c.projectile ? "Projectile_" : "Melee_";
            // The underscore after the number ends the level, so a level 1 unit cannot pass on a
            // name that begins with level 10.
            EXPECT_EQ(unit->GetSceneObject().Name().rfind(
                          family + std::to_string(unit->ObjLevel) + "_", 0),
                      0u);
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(f.controller->AIObjects.size(), c.units);
    }
}

// ---- Spawn ----

TEST(PlayerControllerSpawn, EnlistsAndTagsBySideAndSavesOnlyThePlayersCell) {
    struct Case {
        PlayerType side;
        const char* tag;
    };
    for (const Case& c : {Case{PlayerType::Player, "Player"}, Case{PlayerType::AI, "AI"}}) {
        SCOPED_TRACE(c.tag);
        GridFixture f;
        battle::GridBox& cell = c.side == PlayerType::Player ? f.PlayerCell(1) : f.EnemyCell(1);
        ObjProperties* unit = f.Place(c.side, PlayerWeapon::Melee, 4, cell);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->GetSceneObject().Tag(), c.tag);
        EXPECT_EQ(unit->ObjLevel, 4);
        // The same checks serve both sides: the unit must be in its own side's list and must not
        // leak into the other.
        const auto& mine =
            c.side == PlayerType::Player ? f.controller->PlayerObjects : f.controller->AIObjects;
        const auto& theirs =
            c.side == PlayerType::Player ? f.controller->AIObjects : f.controller->PlayerObjects;
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].Get(), unit);
        EXPECT_TRUE(theirs.empty());
        std::string key = "Grid_" + cell.GetSceneObject().Name();
        // -99 is the default returned for an absent key. It cannot be confused with a saved level,
        // whereas 0 could, being a valid one.
        EXPECT_EQ(f.world.Prefs().GetInt(key, -99), c.side == PlayerType::Player ? 4 : -99);
        EXPECT_EQ(f.Cues(SoundType::Spawn), 1);
    }
}

TEST(PlayerControllerSpawn, OccupiedOrMissingCellEnlistsNothing) {
    GridFixture f;
    ObjProperties* standing = f.PlacePlayer(PlayerWeapon::Melee, 0, 1);
    ASSERT_NE(standing, nullptr);
    engine::LogCapture log;

    // Level 2 differs from the standing unit's level 0, so a wrongly accepted request would show
    // up in the saved value below as 2.
    f.controller->Spawn(f.List(PlayerWeapon::Melee)[2], 2, &f.PlayerCell(1), PlayerType::Player,
                        false);
    EXPECT_EQ(f.PlayerCell(1).CarryObj.Get(), standing);
    EXPECT_EQ(f.controller->PlayerObjects.size(), 1u) << "the standing unit is not counted twice";
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Cell_1"));
    EXPECT_EQ(f.world.Prefs().GetInt("Grid_Cell_1", -99), 0);

    // A null cell is a request the controller has to survive: no unit joins the list. The three
    // cues counted below are the first placement, the occupied cell and this one.
    f.controller->Spawn(f.List(PlayerWeapon::Melee)[0], 0, nullptr, PlayerType::AI, false);
    EXPECT_TRUE(f.controller->AIObjects.empty());
    EXPECT_EQ(f.Cues(SoundType::Spawn), 3) << "the spawn cue plays for every request";
}

// ---- StartFight ----

TEST(PlayerControllerStartFight, RefusesABattleWithAnEmptyArmy) {
    struct Case {
        int players;
        int enemies;
    };
    // Either side being empty is enough to refuse, so both directions are tried.
    for (const Case& c : {Case{0, 2}, Case{2, 0}}) {
        SCOPED_TRACE(std::to_string(c.players) + " against " + std::to_string(c.enemies));
        GridFixture f;
        for (int i = 0; i < c.players; ++i) {
            f.PlacePlayer(PlayerWeapon::Melee, 0, i);
        }
        for (int i = 0; i < c.enemies; ++i) {
            f.PlaceEnemy(PlayerWeapon::Melee, 0, i);
        }
        engine::LogCapture log;
        f.controller->StartFight();

        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "both sides"));
        EXPECT_FALSE(f.controller->referee->IsFighiting);
        EXPECT_TRUE(f.announced.empty()) << "no start for the level flow or the tutorial";
        // A started fight hides the cell sprites, so a visible one shows that the refusal came
        // before any of the start's effects.
        EXPECT_TRUE(f.PlayerCell(0).SpriteBox->Enabled());
        EXPECT_EQ(f.Cues(SoundType::BtnClick), 0);
        // One list is empty here; the units of the other must be left as they stood, neither
        // fighting nor paired.
        for (const auto* army : {&f.controller->PlayerObjects, &f.controller->AIObjects}) {
            for (const auto& unit : *army) {
                EXPECT_FALSE(unit->IsFighting);
                EXPECT_FALSE(unit->Opponent);
            }
        }
    }
}

TEST(PlayerControllerStartFight, StartsEveryUnitOnceAndAnnouncesTheStart) {
    GridFixture f;
    std::vector<ObjProperties*> units = {
        f.PlacePlayer(PlayerWeapon::Melee, 0, 0), f.PlacePlayer(PlayerWeapon::Projectile, 0, 1),
        f.PlaceEnemy(PlayerWeapon::Melee, 0, 0), f.PlaceEnemy(PlayerWeapon::Projectile, 0, 1)};
    f.controller->StartFight();

    EXPECT_TRUE(f.controller->referee->IsFighiting);
    EXPECT_EQ(f.announced, Calls{"started"});
    EXPECT_EQ(f.Cues(SoundType::BtnClick), 1);
    // Every cell of both grids is hidden, including those where no unit stands.
    for (const auto* grid : {f.playerGrid, f.aiGrid}) {
        for (const auto& cell : grid->Grid) {
            EXPECT_FALSE(cell->SpriteBox->Enabled()) << cell->GetSceneObject().Name();
        }
    }
    // The drawn opponents are kept for comparison after the second press. Pairing is random, so
    // running it again could change them without any other visible sign.
    std::vector<engine::Ref<ObjProperties>> opponents;
    for (ObjProperties* u : units) {
        EXPECT_TRUE(u->IsFighting);
        EXPECT_FALSE(u->Rb->IsKinematic());
        ASSERT_TRUE(u->Opponent);
        EXPECT_NE(u->Opponent->_PlayerType, u->_PlayerType);
        opponents.push_back(u->Opponent);
    }

    // The button pressed again changes nothing.
    engine::LogCapture log;
    // The click cue stays at 1, so the refusal comes before the sound as well as before the
    // pairing.
    f.controller->StartFight();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "already"));
    EXPECT_EQ(f.Cues(SoundType::BtnClick), 1);
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i]->Opponent, opponents[i]);
    }
}

// ---- Pairing ----

TEST(PlayerControllerPairing, ThreePlayersShareTwoEnemiesAndEachEnemyFightsItsLastDrawer) {
    std::set<std::pair<int, int>> firstDraws;
    // A single seed shows only one draw order. Each seed gets a fresh fixture, so no pairing
    // carries over from the previous round.
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        GridFixture f({.seed = seed});
        std::vector<ObjProperties*> players, enemies;
        for (int i = 0; i < 3; ++i) {
            players.push_back(f.PlacePlayer(PlayerWeapon::Melee, 0, i));
        }
        for (int i = 0; i < 2; ++i) {
            enemies.push_back(f.PlaceEnemy(PlayerWeapon::Melee, 0, i));
        }
        f.controller->StartFight();

        // Turns an opponent pointer into its placement index. -1 means no opponent or one that is
        // not an enemy, which the assertions below reject.
        auto enemyIndex = [&](const ObjProperties* u) {
            auto it = std::find(enemies.begin(), enemies.end(), u);
            return it == enemies.end() ? -1 : static_cast<int>(it - enemies.begin());
        };
        int a = enemyIndex(players[0]->Opponent.Get());
        int b = enemyIndex(players[1]->Opponent.Get());
        int c = enemyIndex(players[2]->Opponent.Get());
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        ASSERT_GE(c, 0);
        EXPECT_NE(a, b) << "the first cycle draws every enemy once";
        firstDraws.insert({a, b});
        // A later draw overwrites the enemy's opponent. With draws 0, 1, 0, enemy 0 ends up facing
        // the third player and enemy 1 the second, while the first player still targets enemy 0.
        // Scanning players in placement order leaves the last drawer in the variable.
        for (ObjProperties* e : enemies) {
            ObjProperties* lastDrawer = nullptr;
            for (ObjProperties* p : players) {
                if (p->Opponent.Get() == e) {
                    lastDrawer = p;
                }
            }
            EXPECT_EQ(e->Opponent.Get(), lastDrawer);
        }
        // The referee is left holding the enemy drawn last, which is the third player's.
        EXPECT_EQ(f.controller->referee->AiOpponent.Get(), players[2]->Opponent.Get());
    }
    // As the first two draws always differ, only (0, 1) and (1, 0) are possible. A size of 2
    // therefore means that both turned up among the seeds.
    EXPECT_EQ(firstDraws.size(), 2u) << "both orders of the first cycle occur";
}

TEST(PlayerControllerPairing, OnePlayerKeepsItsEnemyAndTheOthersTakeIt) {
    GridFixture f({.seed = 5});
    ObjProperties* p = f.PlacePlayer(PlayerWeapon::Melee, 0, 0);
    std::vector<ObjProperties*> enemies;
    for (int i = 0; i < 3; ++i) {
        enemies.push_back(f.PlaceEnemy(PlayerWeapon::Melee, 0, i));
    }
    f.controller->StartFight();

    // Which of the three enemies is drawn depends on the seed, so the test looks it up and derives
    // the expected calls from it.
    ObjProperties* drawn = p->Opponent.Get();
    ASSERT_NE(std::find(enemies.begin(), enemies.end(), drawn), enemies.end());
    EXPECT_EQ(GridFixture::Probe(*p).calls, (Calls{"Idle", "DuringFight"}));
    for (ObjProperties* e : enemies) {
        EXPECT_EQ(e->Opponent.Get(), p);
        // The enemies paired in the second step were told to fight by the pairing as well.
        Calls expected =
            e == drawn ? Calls{"Idle", "DuringFight"} : Calls{"Idle", "DuringFight", "DuringFight"};
        EXPECT_EQ(GridFixture::Probe(*e).calls, expected);
    }
}

// ---- Deaths during the battle ----

// Two player units against three enemies, fighting, paired by hand:
// p0 <-> e0, p1 <-> e1, and e2 fights p0 (which fights e0).
struct Skirmish {
    // StartFight has to come first, because it pairs at random and would overwrite pairs set
    // earlier. The lines after it then set the opponent of all five units, so nothing of the draw
    // remains. Clearing the probes comes last, leaving them empty for the death under test.
    explicit Skirmish(GridFixture& f) {
        for (int i = 0; i < 2; ++i) {
            players.push_back(f.PlacePlayer(PlayerWeapon::Melee, 0, i));
        }
        for (int i = 0; i < 3; ++i) {
            enemies.push_back(f.PlaceEnemy(PlayerWeapon::Melee, 0, i));
        }
        f.controller->StartFight();
        Pair(players[0], enemies[0]);
        Pair(players[1], enemies[1]);
        // One-way on purpose: p0 keeps e0 as its opponent. This gives a dying enemy whose opponent
        // is busy with somebody else.
        enemies[2]->Opponent = players[0];
        ClearCalls(players);
        ClearCalls(enemies);
    }
    static void Pair(ObjProperties* a, ObjProperties* b) {
        a->Opponent = b;
        b->Opponent = a;
    }
    const std::vector<ObjProperties*>& Side(PlayerType side) const {
        return side == PlayerType::Player ? players : enemies;
    }
    ObjProperties* Unit(PlayerType side, int i) const { return Side(side)[static_cast<size_t>(i)]; }
    // The index counts within the unit's own army, so p0 and e0 both give 0. Callers must already
    // know the side.
    int Index(const ObjProperties* u) const {
        for (const auto* army : {&players, &enemies}) {
            auto it = std::find(army->begin(), army->end(), u);
            if (it != army->end()) {
                return static_cast<int>(it - army->begin());
            }
        }
        return -1;
    }
    // Placement order, so an index here is also the number of the cell the unit was placed in. The
    // units are not owned here.
    std::vector<ObjProperties*> players, enemies;
};

TEST(PlayerControllerDeath, SurvivorIsRepairedIfItLostItsOpponentAndIdlesEitherWay) {
    struct Case {
        const char* name;
        PlayerType side;
        int dying;
        int survivor;                  // of the other side
        std::vector<int> newOpponent;  // where the survivor's opponent may come from
        Calls survivorCalls;
        std::vector<int> unpaired = {};  // units of the dying side left without an opponent
    };
    // When e0 dies, p0 has lost its target and gets e1 or e2, with DuringFight before Idle. When
    // e2 dies, p0 still has e0, so it only idles. When p1 dies, e1 can only be given p0. In the
    // last case e1 and e2 have no opponent themselves, so whichever is picked must turn to p0.
    const Case cases[] = {
        {"enemy whose opponent fought it", PlayerType::AI, 0, 0, {1, 2}, {"DuringFight", "Idle"}},
        {"enemy whose opponent fought another", PlayerType::AI, 2, 0, {0}, {"Idle"}},
        {"player whose opponent fought it", PlayerType::Player, 1, 1, {0}, {"DuringFight", "Idle"}},
        {"new opponent without one takes the survivor",
         PlayerType::AI,
         0,
         0,
         {1, 2},
         {"DuringFight", "Idle"},
         {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f;
        Skirmish s(f);
        PlayerType other = c.side == PlayerType::AI ? PlayerType::Player : PlayerType::AI;
        ObjProperties* dying = s.Unit(c.side, c.dying);
        ObjProperties* survivor = s.Unit(other, c.survivor);
        // The survivor is by definition the dying unit's opponent; a table row that breaks this
        // would test something else.
        ASSERT_EQ(dying->Opponent.Get(), survivor);
        // Taken after the case's units are unpaired and before the death, so it holds exactly what
        // the controller finds when it looks for a new opponent.
        std::map<ObjProperties*, ObjProperties*> before;
        for (ObjProperties* u : s.Side(c.side)) {
            if (std::count(c.unpaired.begin(), c.unpaired.end(), s.Index(u)) > 0) {
                u->Opponent = nullptr;
            }
            before[u] = u->Opponent.Get();
        }

        dying->OnDie();

        std::vector<ObjProperties*> allowed;
        for (int i : c.newOpponent) {
            allowed.push_back(s.Unit(c.side, i));
        }
        ObjProperties* picked = survivor->Opponent.Get();
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), picked), allowed.end());
        // The picked unit keeps an opponent it has; one without takes the survivor.
        if (picked) {
            EXPECT_EQ(picked->Opponent.Get(), before[picked] ? before[picked] : survivor);
        }
        EXPECT_EQ(GridFixture::Probe(*survivor).calls, c.survivorCalls);
        EXPECT_FALSE(dying->Opponent);
        const auto& army =
            c.side == PlayerType::AI ? f.controller->AIObjects : f.controller->PlayerObjects;
        EXPECT_EQ(std::count(army.begin(), army.end(), dying), 0);
        // Five units began and one died. The total also catches a unit wrongly removed from the
        // survivor's side.
        EXPECT_EQ(f.controller->PlayerObjects.size() + f.controller->AIObjects.size(), 4u);
        EXPECT_FALSE(f.controller->referee->portalCommand);
        EXPECT_TRUE(f.Announced("result").empty()) << "the battle goes on";
    }
}

TEST(PlayerControllerDeath, UnitWithoutAnOpponentIsIgnored) {
    GridFixture f;
    Skirmish s(f);
    ObjProperties* e2 = s.enemies[2];
    // The handler is called directly, so the test sets the death flag by hand. p0 is not told
    // anything, although e2 was fighting it until this line.
    e2->Opponent = nullptr;
    e2->die = true;
    f.controller->OnSomeoneDie(*e2);
    EXPECT_EQ(f.Announced("death"), Calls{"death:" + e2->GetSceneObject().Name()})
        << "a death all the same";
    // The controller returns without taking the unit off its list, so the count stays at three.
    EXPECT_EQ(f.controller->AIObjects.size(), 3u);
    EXPECT_EQ(s.players[0]->Opponent.Get(), s.enemies[0]);
    EXPECT_TRUE(GridFixture::Probe(*s.players[0]).calls.empty());
}

// ---- Endings ----

TEST(PlayerControllerEnding, VictoryMarchesEveryPlayerUnitToThePortalAndIsAnnouncedOnce) {
    GridFixture f;
    std::vector<ObjProperties*> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(f.PlacePlayer(PlayerWeapon::Melee, 0, i));
    }
    ObjProperties* enemy = f.PlaceEnemy(PlayerWeapon::Melee, 0, 4);
    f.controller->StartFight();
    ClearCalls(players);
    // Set to a value that can be recognised again in the announced result, where it follows the
    // winner's side.
    core::GameData::CoinsCollected = 45000;

    const double t0 = f.Now();
    enemy->OnDie();
    // A winner falling right after (a blow already on its way) must not report a second
    // result: its opponent is the dead enemy, so the controller hears of it.
    ASSERT_TRUE(players[0]->Opponent);
    players[0]->OnDie();

    EXPECT_TRUE(f.controller->AIObjects.empty());
    EXPECT_EQ(f.Announced("death").size(), 2u);
    // The first player has just fallen, so only the other two are expected to march. Their single
    // Victory call also shows that the later death did not send them off again.
    for (ObjProperties* p : {players[1], players[2]}) {
        EXPECT_TRUE(p->Rb->IsKinematic());
        EXPECT_EQ(GridFixture::Probe(*p).calls, Calls{"Victory"});
        EXPECT_EQ(p->finalDestination.Get(), &f.portal->GetTransform());
    }
    // The level's earnings go with the result.
    EXPECT_EQ(f.Announced("result"), Calls{"result:Player 45000"});
    EXPECT_TRUE(f.controller->referee->portalCommand);

    // The portal opens 1.5 s later, once, however many winners asked for it.
    f.Seconds(1.4);
    EXPECT_FALSE(f.portal->ActiveSelf());
    f.Seconds(0.15);
    EXPECT_TRUE(f.portal->ActiveSelf());
    ASSERT_EQ(f.portalProbe->enabledAt.size(), 1u);
    EXPECT_NEAR(f.portalProbe->enabledAt[0] - t0, 1.5, 1.0 / 60);

    // Runs well past the portal's opening, so that a delayed second announcement would have time
    // to appear.
    f.Seconds(7);
    EXPECT_EQ(f.Announced("result").size(), 1u) << "the result was announced once";
}

TEST(PlayerControllerEnding, PortalAlreadyCommandedIsNotOpenedAgain) {
    GridFixture f;
    f.PlacePlayer(PlayerWeapon::Melee, 0, 0);
    ObjProperties* enemy = f.PlaceEnemy(PlayerWeapon::Melee, 0, 0);
    f.controller->StartFight();
    // Stands for a portal request made earlier. The flag holds back only the opening: 3 s is twice
    // the usual delay and the portal stays shut, yet the result is still announced.
    f.controller->referee->portalCommand = true;
    enemy->OnDie();
    f.Seconds(3);
    EXPECT_FALSE(f.portal->ActiveSelf());
    EXPECT_EQ(f.Announced("result"), Calls{"result:Player 0"});
}

TEST(PlayerControllerEnding, DefeatMarchesEveryEnemyToTheFinishPointAndIsAnnouncedOnce) {
    GridFixture f;
    ObjProperties* player = f.PlacePlayer(PlayerWeapon::Melee, 0, 0);
    std::vector<ObjProperties*> enemies = {f.PlaceEnemy(PlayerWeapon::Melee, 0, 0),
                                           f.PlaceEnemy(PlayerWeapon::Projectile, 0, 1)};
    f.controller->StartFight();
    ClearCalls(enemies);

    // The only player falls, which ends the battle at once: both enemies, melee and projectile
    // alike, must react within this call.
    player->OnDie();
    for (ObjProperties* e : enemies) {
        EXPECT_TRUE(e->Rb->IsKinematic());
        EXPECT_EQ(GridFixture::Probe(*e).calls, Calls{"Victory"});
        EXPECT_EQ(e->finalDestination.Get(), &f.finishPoint->GetTransform());
    }
    // The enemy that still names the dead player as its opponent dies too: no second result.
    ObjProperties* late = enemies[0]->Opponent ? enemies[0] : enemies[1];
    ASSERT_TRUE(late->Opponent);
    late->OnDie();

    EXPECT_EQ(f.Announced("result"), Calls{"result:AI 0"});
    EXPECT_FALSE(f.controller->referee->portalCommand);
    f.Seconds(5);
    EXPECT_EQ(f.Announced("result").size(), 1u) << "the result was announced once";
    // Five seconds exceed the portal's 1.5 s delay, so an opening wrongly scheduled by the defeat
    // would have been recorded by now.
    EXPECT_TRUE(f.portalProbe->enabledAt.empty());
}

}  // namespace
}  // namespace battletest
