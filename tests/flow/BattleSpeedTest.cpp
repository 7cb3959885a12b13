#include "flow/BattleSpeed.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "core/LocalClock.h"
#include "engine/Log.h"

namespace {

using nlohmann::json;

// Plays a script on the shipped game with an in-memory save and returns its dumps.
std::vector<json> Play(const std::string& text, uint64_t seed) {
    auto parsed = app::ScriptParser::Parse(text);
    EXPECT_TRUE(parsed) << parsed.ErrorMessage();
    if (!parsed) {
        return {};
    }
    engine::LogCapture log;
    app::GameSession::Settings settings;
    settings.seed = seed;
    app::GameSession session(testsupport::ShippedContent(), settings);
    // The exit time lands in the save at every reload; a fixed clock keeps dumps equal.
    core::LocalClock::SetSource([] {
        std::tm t{};
        t.tm_mon = 4;
        t.tm_mday = 9;
        return t;
    });
    std::ostringstream out;
    std::ostringstream err;
    app::ScriptRunner runner(session, out, err);
    EXPECT_EQ(runner.Run(*parsed, false), app::ScriptRunner::Done) << err.str();
    std::vector<json> dumps;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        dumps.push_back(json::parse(line));
    }
    return dumps;
}

// A returning player replays a level won long ago with a mixed army: a battle of some seconds.
const std::string WonLevel = R"(set Tutorial 1
set LevelNo 2
set VisibleLevelId 12
set Grid_Cell_0 2
set Grid_Cell_1 2
set Grid_Cell_4 1
set GridHasProjectile_Cell_4 1
wait 1
tap Battle_Btn
)";

// What the battle left: the result, the earnings, the counters and every unit's fate.
json Outcome(const json& dump) {
    json units = json::array();
    for (const json& u : dump["battle"]["units"]) {
        units.push_back({u["id"], u["side"], u["health"], u["dead"]});
    }
    return {{"screens", dump["screens"]},
            {"earnings", dump["earnings"]},
            {"reward", dump["reward"]["earnings"]},
            {"coins", dump["coins"]},
            {"level", dump["level"]},
            {"units", units}};
}

TEST(BattleSpeed, ASeededBattleEndsTheSameAtNormalSpeedAtDoubleSpeedAndSkipped) {
    struct Case {
        const char* name;
        std::string play;
    };
    const Case cases[] = {
        {"x1", "wait 40\ndump\n"},
        {"x2",
         "expect /battleSpeed/stepsPerFrame 1\ntap SpeedToggle\n"
         "expect /battleSpeed/stepsPerFrame 2\nexpect /battleSpeed/label \"\\u00d72\"\n"
         "wait 40\ndump\n"},
        // Two frames shown at x2, then the rest skipped: a few frames reach the result.
        {"skipped",
         "tap SpeedToggle\nwait 3.1\nexpect /battleSpeed/skipShown true\n"
         "tap Skip_Btn\nframes 20\nexpect /battleSpeed/skipping false\n"
         "expect /screens [\"LevelCompleteScreen\"]\nwait 40\ndump\n"},
    };
    json expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<json> dumps = Play(WonLevel + c.play, 7);
        ASSERT_EQ(dumps.size(), 1u);
        const json& end = dumps.back();
        EXPECT_EQ(end["screens"], json::array({"LevelCompleteScreen"}));
        EXPECT_GT(end["earnings"].get<int>(), 0);
        // The pace is the game's own again at the result; the time scale was never touched.
        EXPECT_EQ(end["battleSpeed"]["stepsPerFrame"], 1);
        EXPECT_EQ(end["battleSpeed"]["timeScale"], 1.0);
        if (expected.is_null()) {
            expected = Outcome(end);
        } else {
            EXPECT_EQ(Outcome(end), expected);
        }
    }
}

TEST(BattleSpeed, TheSpeedIsKeptInTheSaveAndEachLoadStartsAtTheGamesOwnPace) {
    std::vector<json> dumps = Play(WonLevel + R"(tap SpeedToggle
expect /battleSpeed/stepsPerFrame 2
expect /prefs/BattleSpeed 2
reload
wait 0.5
expect /battleSpeed/stepsPerFrame 1
expect /battleSpeed/label "\u00d72"
tap Battle_Btn
expect /battleSpeed/stepsPerFrame 2
tap SpeedToggle
expect /battleSpeed/stepsPerFrame 1
expect /prefs/BattleSpeed 1
expect /battleSpeed/label "\u00d71"
)",
                                   3);
    EXPECT_TRUE(dumps.empty());
}

TEST(BattleSpeed, NoSkipOnALevelNotWonYet) {
    // The level being played for the first time, and one failed before.
    for (const char* failCount : {"", "set FailCount2 3\n"}) {
        SCOPED_TRACE(failCount);
        std::vector<json> dumps = Play(
            std::string("set LevelNo 2\nset VisibleLevelId 2\n") + failCount + R"(set Tutorial 1
set Grid_Cell_0 2
set Grid_Cell_1 2
wait 1
tap Battle_Btn
wait 3.5
expect /battleSpeed/toggleShown true
expect /battleSpeed/skipShown false
)",
            7);
        EXPECT_TRUE(dumps.empty());
    }
}

}  // namespace
