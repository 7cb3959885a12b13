#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "LevelFlowFixture.h"
#include "battle/PlayerController.h"

namespace flowtest {
namespace {

using battletest::Band;
using battletest::BossLevel;
using battletest::GridFixture;
using battletest::Look;
using battletest::NormalLevel;
using battletest::ObjProperties;
using battletest::PlayerType;

// A level and the player's saved grid; the battle is played from there by the game itself.
struct Scenario {
    const char* name;
    core::LevelProperties level;
    std::map<std::string, int32_t> save;
    bool playerWins;
};

// Everything a battle leaves behind that a divergence would show in.
struct Outcome {
    std::vector<std::string> deaths;  // "label@frame", in the order the units died
    std::vector<std::string> units;   // every unit at the end: health, place, flags
    int64_t resultFrame = -1;         // one army became empty
    int64_t completeCueFrame = -1;    // the level flow's victory cue
    int64_t screenFrame = -1;         // the level flow's result screen
    bool victory = false;
    int32_t coins = 0;
};

std::string Exact(const engine::Vec3& v) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "(%a %a %a)", v.x, v.y, v.z);
    return buf;
}

Outcome Play(const Scenario& s, uint64_t seed) {
    LevelFlowFixture f(
        {.level = s.level, .physics = true, .look = Look::Attackers, .seed = seed, .save = s.save});
    // The opening step of a returning player: the saved grid comes back.
    f.controller->LoadPlayers();

    std::vector<std::pair<std::string, engine::Ref<ObjProperties>>> labelled;
    for (const auto* army : {&f.controller->PlayerObjects, &f.controller->AIObjects}) {
        for (const auto& unit : *army) {
            std::string side = unit->_PlayerType == PlayerType::Player ? "P:" : "E:";
            labelled.emplace_back(side + unit->ParentGridBox->GetSceneObject().Name(), unit);
        }
    }
    // Past the entrance, as a player would be before pressing the button.
    f.Seconds(1);
    f.controller->StartFight();

    Outcome out;
    std::vector<bool> dead(labelled.size(), false);
    const int64_t limit = 150 * 60;
    for (int64_t i = 0; i < limit && out.screenFrame < 0; ++i) {
        f.Frames(1);
        const int64_t frame = engine::Time::FrameCount();
        for (size_t u = 0; u < labelled.size(); ++u) {
            if (!dead[u] && labelled[u].second->die) {
                dead[u] = true;
                out.deaths.push_back(labelled[u].first + "@" + std::to_string(frame));
            }
        }
        bool ended = f.controller->PlayerObjects.empty() || f.controller->AIObjects.empty();
        if (out.resultFrame < 0 && ended) {
            out.resultFrame = frame;
            out.victory = f.controller->AIObjects.empty();
        }
        if (out.completeCueFrame < 0 && f.Cues(services::SoundType::Sucess) > 0) {
            out.completeCueFrame = frame;
        }
        if (f.levelCompleteScreen->ActiveSelf() || f.failScreen->ActiveSelf()) {
            out.screenFrame = frame;
        }
    }
    for (const auto& [label, unit] : labelled) {
        out.units.push_back(label + " health " + std::to_string(unit->health) + " at " +
                            Exact(unit->GetTransform().Position()) +
                            (unit->GetSceneObject().ActiveSelf() ? " shown" : " hidden"));
    }
    out.coins = core::GameData::CoinsCollected;
    EXPECT_EQ(f.Cues(services::SoundType::Sucess), out.victory ? 1 : 0) << s.name;
    if (out.victory) {
        EXPECT_EQ(core::GameData::LevelNo(), 1) << s.name;
    } else {
        EXPECT_EQ(f.world.Prefs().GetInt("FailCount0", -99), 2) << s.name;
    }
    return out;
}

TEST(WholeBattle, SeededBattleRepeatsExactlyFromPlacedUnitsToTheLevelResult) {
    const Scenario scenarios[] = {
        {"victory",
         NormalLevel(Band(0, 0, GridFixture::ProjectileHealth[0]),
                     Band(0, 0, 2 * GridFixture::MeleeHealth[0])),
         {{"Tutorial", 1},
          {"Grid_Cell_0", 3},
          {"Grid_Cell_2", 3},
          {"Grid_Cell_4", 2},
          {"GridHasProjectile_Cell_4", 1}},
         true},
        {"defeat",
         NormalLevel(Band(2, 2, 2 * GridFixture::ProjectileHealth[2]),
                     Band(4, 4, 2 * GridFixture::MeleeHealth[4])),
         {{"Tutorial", 1}, {"Grid_Cell_1", 0}, {"Grid_Cell_4", 0}, {"GridHasProjectile_Cell_4", 1}},
         false},
        // Deaths on a boss level knock the unit away instead of playing its death.
        {"boss",
         BossLevel(Band(0, 0, GridFixture::BossHealth[0])),
         {{"Tutorial", 1}, {"Grid_Cell_0", 5}, {"Grid_Cell_1", 5}, {"Grid_Cell_2", 5}},
         true},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const Outcome first = Play(s, 7);
        const Outcome second = Play(s, 7);

        ASSERT_GE(first.resultFrame, 0) << "the battle did not end";
        EXPECT_EQ(first.victory, s.playerWins);
        EXPECT_EQ(first.deaths, second.deaths);
        EXPECT_EQ(first.units, second.units);
        EXPECT_EQ(first.resultFrame, second.resultFrame);
        EXPECT_EQ(first.completeCueFrame, second.completeCueFrame);
        EXPECT_EQ(first.screenFrame, second.screenFrame);
        EXPECT_EQ(first.coins, second.coins);

        // The losing army is wiped out, and the result reaches the level flow in that frame.
        const std::string loser = s.playerWins ? "E:" : "P:";
        size_t losers = 0;
        for (const std::string& u : first.units) {
            losers += u.rfind(loser, 0) == 0;
        }
        size_t fallen = 0;
        for (const std::string& d : first.deaths) {
            fallen += d.rfind(loser, 0) == 0;
        }
        EXPECT_EQ(fallen, losers);
        EXPECT_EQ(first.completeCueFrame, s.playerWins ? first.resultFrame : -1);
        // The level flow shows its screen 6.5 s after a victory, 4 s after a defeat.
        EXPECT_NEAR(static_cast<double>(first.screenFrame - first.resultFrame),
                    (s.playerWins ? 6.5 : 4.0) * 60, 1.5);
        EXPECT_GT(first.coins, 0) << "hits on enemy units pay";
    }
}

}  // namespace
}  // namespace flowtest
