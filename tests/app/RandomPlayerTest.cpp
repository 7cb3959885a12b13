#include "app/RandomPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "app/RandomPlaySession.h"
#include "app/StateDump.h"
#include "engine/World.h"

namespace {

using nlohmann::json;

bool OnScreen(const json& screens, const char* name) {
    return std::find(screens.begin(), screens.end(), name) != screens.end();
}

// The rating panel takes every press on the screen: a player who never answers it is stuck.
TEST(RandomPlayer, AnswersTheRatingPanelBeforeAnythingBelowIt) {
    const json state = {
        {"screens", {"MainMenuScreen"}},
        {"grid",
         {{"player",
           {{{"cell", "Cell_0"}, {"unit", {{"family", "melee"}, {"level", 0}}}},
            {{"cell", "Cell_1"}, {"unit", {{"family", "melee"}, {"level", 0}}}}}}}},
        {"buttons", json::object()},
        {"battle", {{"fighting", false}}},
        {"newUnlock", {{"shown", false}}},
        {"collection", {{"shown", false}}},
        {"settings", {{"shown", false}}},
        {"reward", nullptr},
        {"rating", {{"shown", true}, {"submitVisible", true}}},
    };
    const std::set<std::string> answers = {"RateSubmit", "RateLater", "Star_1", "Star_2",
                                           "Star_3",     "Star_4",    "Star_5"};
    app::RandomPlayer player(7);
    std::set<std::string> seen;
    for (int i = 0; i < 300; ++i) {
        const app::ScriptCommand c = player.NextFor(state);
        if (c.kind == app::ScriptCommand::Kind::AdsRewarded) {
            continue;  // steers the ads, touches nothing
        }
        ASSERT_EQ(c.kind, app::ScriptCommand::Kind::Tap) << "move " << i;
        EXPECT_TRUE(answers.count(c.args[0])) << c.args[0];
        seen.insert(c.args[0]);
    }
    EXPECT_EQ(seen, answers);
}

// A fresh save on the second level with the tutorial still to do: the rating panel comes up
// over the tutorial's merge, and the player must get past it to finish the level.
TEST(RandomPlayer, FinishesTheTutorialLevelUnderTheRatingPanel) {
    for (const uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        app::RandomPlaySession play(testsupport::ShippedContent(), "", seed, seed);
        play.PrepareSave({{"Tutorial", 0}, {"LevelNo", 1}, {"VisibleLevelId", 1}});
        play.Start();
        app::GameSession& session = play.Session();
        bool finished = false;
        while (!finished && session.World().GetClock().Time() < 600) {
            play.Step();
            const json screens = app::StateDump::Capture(session)["screens"];
            finished = OnScreen(screens, "LevelCompleteScreen") || OnScreen(screens, "FailScreen");
        }
        EXPECT_TRUE(finished) << app::StateDump::Capture(session)["rating"].dump();
    }
}

}  // namespace
