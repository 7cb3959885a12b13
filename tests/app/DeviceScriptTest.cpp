/*
 * Checks the script commands that stand in for a phone: its memory, refresh rate, battery and
 * model, low-memory warnings, remote ad settings and the outcomes of review requests. The first
 * two cases stop at ScriptParser and look at its messages and the commands it returns. The others
 * play whole scripts through the fixture, which runs the parsed commands on a new GameSession and
 * reads the state back from the JSON dumps. Order matters in those scripts, as device memory is
 * refused once the game has started.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "content/GameContent.h"
#include "engine/Log.h"

namespace {

using app::ScriptCommand;
using app::ScriptParser;
using app::ScriptRunner;
using Kind = ScriptCommand::Kind;

TEST(DeviceScript, BadDeviceReviewAndRemoteLinesNameTheirLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    const char* device = "device needs memory MB, refresh HZ, battery LEVEL STATUS or model NAME";
    const char* remote =
        "ads remote needs 'ShowAdBlockerPanel 0|1', 'AdBlockerAfterXLevel N' (N from 0 to 100000) "
        "or 'InGameAdPeriod SECONDS' (0 or more)";
    const char* battery =
        "device battery needs a LEVEL from -1 to 1 and "
        "charging|discharging|full|notcharging|unknown";
    // Some values are picked to slip past a careless check. 4294967296 is 2^32 and would wrap to 0
    // in 32 bits, which is an allowed size. A nan compares false with both limits, so testing only
    // for "below -1 or above 1" would let it in. "Charging" shows that the status words are
    // case-sensitive.
    const Case cases[] = {
        {"device", device},
        {"device speed 3", device},
        {"device memory", "device memory needs megabytes (0 or more)"},
        {"device memory -1", "device memory needs megabytes (0 or more)"},
        {"device memory 1.5", "device memory needs megabytes (0 or more)"},
        {"device memory 4294967296", "device memory needs megabytes (0 or more)"},
        {"device refresh 0", "device refresh needs a rate in Hz (1 or more)"},
        {"device refresh 60 90", "device refresh needs a rate in Hz (1 or more)"},
        {"device battery 0.1", battery},
        {"device battery 1.5 full", battery},
        {"device battery nan full", battery},
        {"device battery 0.1 Charging", battery},
        {"device model", "device model needs a NAME"},
        {"lowmemory now", "lowmemory takes no argument"},
        {"review", "review needs 'request ok|error' or 'launch ok|error'"},
        {"review request maybe", "review needs 'request ok|error' or 'launch ok|error'"},
        {"review open ok", "review needs 'request ok|error' or 'launch ok|error'"},
        {"ads remote", remote},
        {"ads remote InGameAdPeriod", remote},
        {"ads remote InGameAdPeriod -3", remote},
        {"ads remote InGameAdPeriod soon", remote},
        {"ads remote ShowAdBlockerPanel 2", remote},
        {"ads remote Unknown 1", remote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A good line goes first, so the number in the message has to be counted: the line under
        // test is the second.
        auto parsed = ScriptParser::Parse("wait 0.1\n" + std::string(c.line) + "\n");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.ErrorMessage(), "line 2: " + std::string(c.error));
    }
}

TEST(DeviceScript, ReadsTheNewCommands) {
    auto parsed = ScriptParser::Parse(
        "device memory 1024\n"
        "device refresh 90\n"
        "device battery 0.1 discharging\n"
        "device model Phone  Pro 5\n"
        "review request error\n"
        "review launch ok\n"
        "ads remote InGameAdPeriod 30\n"
        "ads remote ShowAdBlockerPanel true\n"
        "lowmemory\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    const auto& c = *parsed;
    ASSERT_EQ(c.size(), 9u);
    EXPECT_EQ(c[0].kind, Kind::Device);
    // The same count field carries megabytes here, Hz for refresh, seconds for InGameAdPeriod and
    // 1 for a switch given as "true", so its unit depends on the command.
    EXPECT_EQ(c[0].count, 1024);
    EXPECT_EQ(c[1].count, 90);
    EXPECT_DOUBLE_EQ(c[2].level, 0.1);
    EXPECT_EQ(c[2].args[2], "discharging");
    // The two spaces in the script come back as one: the name is put together again from separate
    // words and stored as a single argument.
    EXPECT_EQ(c[3].args, (std::vector<std::string>{"model", "Phone Pro 5"}));
    EXPECT_EQ(c[4].kind, Kind::Review);
    EXPECT_EQ(c[6].kind, Kind::AdsRemote);
    EXPECT_EQ(c[6].count, 30);
    EXPECT_EQ(c[7].count, 1);
    EXPECT_EQ(c[8].kind, Kind::LowMemory);
}

// Plays a script on a fresh in-memory game, as the program does.
struct DeviceScriptRun : ::testing::Test {
    // Loaded once for each test and shared by the sessions that its Play calls create. The lambda
    // returns a value, so it can use EXPECT but not ASSERT, and it yields null if loading fails.
    std::shared_ptr<content::GameContent> content = [] {
        auto loaded = content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data");
        EXPECT_TRUE(loaded) << loaded.ErrorMessage();
        return loaded ? *loaded : nullptr;
    }();
    std::string err;

    // Runs the text on a new session and returns one JSON value for each line of output, in the
    // order of the dump commands. The runner's messages stay in err until the next call, so a test
    // that expects another exit code can compare them afterwards.
    std::vector<nlohmann::json> Play(const std::string& text, int expectRc = ScriptRunner::Done) {
        auto parsed = ScriptParser::Parse(text);
        EXPECT_TRUE(parsed) << parsed.ErrorMessage();
        engine::LogCapture log;
        app::GameSession session(content, {});
        std::ostringstream out;
        std::ostringstream errors;
        ScriptRunner runner(session, out, errors);
        EXPECT_EQ(runner.Run(*parsed, false), expectRc) << errors.str();
        err = errors.str();
        std::vector<nlohmann::json> dumps;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);) {
            dumps.push_back(nlohmann::json::parse(line));
        }
        return dumps;
    }
};

TEST_F(DeviceScriptRun, TheDeviceIsSetBeforeTheGameStarts) {
    auto dumps = Play(
        "device memory 2000\ndevice refresh 120\ndevice battery 0.12 notcharging\n"
        "device model Phone Pro\nwait 0.1\ndump\nlowmemory\ndump\n");
    ASSERT_EQ(dumps.size(), 2u);
    const nlohmann::json& p = dumps[0]["performance"];
    EXPECT_EQ(p["tier"], 1);
    EXPECT_EQ(p["targetFrameRate"], 60);
    EXPECT_EQ(p["batteryWasLow"], true);
    EXPECT_EQ(p["resolutionFactor"], 0.7) << "lowered at once for the battery";
    EXPECT_EQ(dumps[1]["performance"]["lowMemoryWarnings"], 1);
    EXPECT_EQ(dumps[1]["performance"]["unloads"], 2);
    // 2000 MB shows up as 2GB, so the size is not cut down to whole units of 1024 MB, which would
    // give 1.
    EXPECT_EQ(dumps[1]["analytics"].back()["values"].back(), "Phone Pro_2GB");
    EXPECT_EQ(dumps[1]["frame"], dumps[0]["frame"].get<int>() + 1) << "a warning takes a frame";

    // The same command after a wait still parses, since Play checks that first. The runner is what
    // refuses it, and it still knows the script line.
    Play("wait 0.1\ndevice memory 2000\n", ScriptRunner::BadCommand);
    EXPECT_EQ(err, "line 2: device memory must come before the game starts\n");
}

TEST_F(DeviceScriptRun, RemoteSettingsAndReviewOutcomesTakeEffect) {
    // After 2.1 s of a 12 s period about 9.9 s are left, which the label shows as 10.
    auto dumps = Play(
        "set Tutorial 1\nreview request error\nads remote InGameAdPeriod 12\nwait 2.1\ndump\n");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["review"]["requests"], nlohmann::json::parse(R"(["error"])"));
    EXPECT_EQ(dumps[0]["review"]["token"], nullptr);
    EXPECT_EQ(dumps[0]["inGameAd"]["timerShown"], true) << "12 s period: shown after 2 s";
    EXPECT_EQ(dumps[0]["inGameAd"]["label"], "10");
}

}  // namespace
