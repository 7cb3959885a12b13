/*
 * Checks the script language at three levels: the parser on its own, the runner on a live game
 * session, and the built program started through the shell. Script text becomes either a list of
 * commands or one error that names a line. The runner carries the commands out on a session and
 * answers with a return code, JSON dumps on one stream and messages on another. Play joins these
 * steps and leaves its session alive, so a test can go on to inspect the game after the script has
 * ended. The program tests see just an exit code and the merged output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "content/GameContent.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "monetization/FakeRating.h"
#include "ui/UI_CoinsText.h"

namespace {

namespace fs = std::filesystem;
using app::ScriptCommand;
using app::ScriptParser;
using app::ScriptRunner;
using Kind = ScriptCommand::Kind;

// ---- Parsing ----

TEST(ScriptParser, BadLinesNameTheirLineNumber) {
    struct Case {
        std::string line;
        std::string error;
    };
    // Several rows sit one step past a limit. 2147483648 is one more than a 32-bit integer holds,
    // and 5184001 is one frame over a day at 60 frames a second (86400 * 60 = 5184000).
    // 9223372036854775807 still fits 64 bits and is refused as too many frames, while one more no
    // longer reads as a whole number and gets the other message. 1e39 overflows a float, so it
    // counts as not finite.
    const Case cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"wait", "wait needs a number of seconds (0 or more)"},
        {"wait -1", "wait needs a number of seconds (0 or more)"},
        {"wait 1s", "wait needs a number of seconds (0 or more)"},
        {"wait nan", "wait needs a number of seconds (0 or more)"},
        {"wait 1 2", "wait needs a number of seconds (0 or more)"},
        {"frames 1.5", "frames needs a whole number of frames (0 or more)"},
        {"frames -2", "frames needs a whole number of frames (0 or more)"},
        {"seed 4", "seed must be the first command"},
        {"tap", "tap needs one button name"},
        {"tap Restart_Btn now", "tap needs one button name"},
        {"drag A1", "drag needs two cells: FROM TO"},
        {"press", "press needs a cell name or x,y"},
        {"release here", "release takes no argument"},
        {"ads interstitial maybe",
         "ads needs 'rewarded earn|skip|unavailable' or 'interstitial ready|unavailable'"},
        {"ads rewarded",
         "ads needs 'rewarded earn|skip|unavailable' or 'interstitial ready|unavailable'"},
        {"set Coins", "set needs a KEY and a 32-bit integer VALUE"},
        {"set Coins 1.5", "set needs a KEY and a 32-bit integer VALUE"},
        {"set Coins 2147483648", "set needs a KEY and a 32-bit integer VALUE"},
        {"set Coins -2147483649", "set needs a KEY and a 32-bit integer VALUE"},
        {"reload now", "reload takes no argument"},
        {"dump all", "dump takes no argument"},
        {"expect /coins", "expect needs a JSON pointer (starting with /) and a JSON value"},
        {"expect coins 1", "expect needs a JSON pointer (starting with /) and a JSON value"},
        {"expect /scene Gameplay", "expect: the value is not valid JSON (strings need quotes)"},
        {"expect /level/~2 1", "expect: '/level/~2' is not a JSON pointer"},
        // Past a day of game time a run would only look hung.
        {"wait 86400.5", "wait: at most 86400 seconds (a day of game time)"},
        {"wait 1e9", "wait: at most 86400 seconds (a day of game time)"},
        {"wait 1e300", "wait: at most 86400 seconds (a day of game time)"},
        {"frames 5184001", "frames: at most 5184000 frames (a day of game time)"},
        {"frames 9223372036854775807", "frames: at most 5184000 frames (a day of game time)"},
        {"frames 9223372036854775808", "frames needs a whole number of frames (0 or more)"},
        {"press inf,inf", "press: a point x,y needs two finite numbers"},
        {"move -inf,nan", "move: a point x,y needs two finite numbers"},
        {"press 1e39,0", "press: a point x,y needs two finite numbers"},
        {"drag P_0 nan,1", "drag: a point x,y needs two finite numbers"},
        {"\x01\xff\x1b[2J 1", "unknown command '\\x01\\xff\\x1b[2J'"},
        {"\xef\xbb\xbfwait 1", "unknown command '\\u{feff}wait'"},  // a mark inside the text
        {"expect /a~\x07 1", "expect: '/a~\\x07' is not a JSON pointer"},
        // Comparing and printing a value recurse as deep as it nests.
        {"expect /coins " + std::string(65, '[') + "1" + std::string(65, ']'),
         "expect: the value nests deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters because the nesting row is 145 characters long.
        SCOPED_TRACE(c.line.substr(0, 40));
        // Comments and blank lines count as lines.
        std::string text = "# a comment\n\nwait 0.5   # trailing comment\n" + c.line + "\ndump\n";
        auto parsed = ScriptParser::Parse(text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.ErrorMessage(), "line 4: " + c.error);
    }
}

TEST(ScriptParser, ReadsEveryCommandWithItsArguments) {
    auto parsed = ScriptParser::Parse(
        "seed 42\n"
        "  # indented comment\n"
        "set VisibleLevelId -3\n"
        "wait 2.25\n"
        "frames 0\n"
        "ads rewarded skip\n"
        "ads interstitial unavailable\n"
        "tap FailScreen/Restart_Btn\n"
        "drag P_0 P_5\n"
        "press 10.5,20\n"
        "move P_1\n"
        "release\n"
        "reload\n"
        "expect /screens [\"MainMenuScreen\", \"FailScreen\"]\n"
        "expect /level {\"LevelNo\": 0}\n"
        "expect /scene \"Gameplay\"  # the scene\n"
        "dump\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    const std::vector<ScriptCommand>& c = *parsed;
    // Must stop the test on a mismatch, since the checks below index up to c[15].
    ASSERT_EQ(c.size(), 16u);
    std::vector<Kind> kinds;
    for (const ScriptCommand& cmd : c) {
        kinds.push_back(cmd.kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::Seed, Kind::Set, Kind::Wait, Kind::Frames, Kind::AdsRewarded,
                                 Kind::AdsInterstitial, Kind::Tap, Kind::Drag, Kind::Press,
                                 Kind::Move, Kind::Release, Kind::Reload, Kind::Expect,
                                 Kind::Expect, Kind::Expect, Kind::Dump}));
    // The number of a seed, set or frames command lands in count, while wait uses seconds.
    EXPECT_EQ(c[0].count, 42);
    EXPECT_EQ(c[1].line, 3);
    // A set keeps its value twice, as text in args and as the parsed number in count.
    EXPECT_EQ(c[1].args, (std::vector<std::string>{"VisibleLevelId", "-3"}));
    EXPECT_EQ(c[1].count, -3);
    EXPECT_DOUBLE_EQ(c[2].seconds, 2.25);
    EXPECT_EQ(c[6].args, std::vector<std::string>{"FailScreen/Restart_Btn"});
    EXPECT_EQ(c[7].args, (std::vector<std::string>{"P_0", "P_5"}));
    // The pointer is the sole argument of an expect. The rest of the line is its JSON value, which
    // may contain spaces, as the array here does.
    EXPECT_EQ(c[12].args, std::vector<std::string>{"/screens"});
    EXPECT_EQ(c[12].value, nlohmann::json::parse(R"(["MainMenuScreen", "FailScreen"])"));
    EXPECT_EQ(c[13].value, nlohmann::json::parse(R"({"LevelNo": 0})"));
    // The trailing comment on this line was removed before the value was read as JSON.
    EXPECT_EQ(c[14].value, "Gameplay");
    EXPECT_EQ(c[15].line, 17);
}

// Accepts the exact limits that the error table exceeds by a little: 86400 seconds and 5184000
// frames. The byte order mark is skipped at the very start of the text, whereas the error table
// shows the same bytes on a later line being part of the command name.
TEST(ScriptParser, TakesTheLimitsThemselvesASkippedByteOrderMarkAndAPlainEscapedString) {
    auto parsed = ScriptParser::Parse(
        "\xef\xbb\xbfseed 3\n"
        "wait 86400\n"
        "frames 5184000\n"
        "press -0.5,1e3\n"
        "expect /a\\/b \"[[\\\"\"\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    ASSERT_EQ(parsed->size(), 5u);
    EXPECT_EQ((*parsed)[0].kind, Kind::Seed) << "the mark is not part of the first command";
    EXPECT_DOUBLE_EQ((*parsed)[1].seconds, 86400);
    EXPECT_EQ((*parsed)[2].count, 5184000);
    // The script holds an escaped quote inside the string, so a nesting check that ended the
    // string there, or counted its brackets, would misjudge the value.
    EXPECT_EQ((*parsed)[4].value, "[[\"") << "brackets in a string do not nest";
    EXPECT_EQ(ScriptParser::ParsePoint("-0.5,1e3")->y, 1000.0f);
}

TEST(ScriptParser, AFolderIsNotAScript) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront_folder_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto parsed = ScriptParser::ParseFile(dir.string());
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.ErrorMessage(), "cannot read script '" + dir.string() + "': it is a folder");
    fs::remove_all(dir);
}

// ---- Running ----

struct Outcome {
    // Stays -1 when the text does not parse, because Play then returns before running anything.
    int rc = -1;
    std::string out;
    std::string err;
    // The lines of out, parsed in the order in which they were printed.
    std::vector<nlohmann::json> dumps;
};

// Plays `text` on a fresh game with an in-memory save, as one run of the program does.
struct ScriptRunnerTest : ::testing::Test {
    std::shared_ptr<const content::GameContent> content = testsupport::ShippedContent();
    std::unique_ptr<engine::LogCapture> log;
    std::unique_ptr<app::GameSession> session;

    void TearDown() override {
        // The session goes before the log capture and is created after it, so the capture covers
        // the session's whole life, teardown included. Keep this order here and in Play.
        session.reset();
        log.reset();
    }

    // Runs parse, session and runner in one go. The seed argument reaches the game through the
    // session settings, the other way in besides a seed command in the text. The session outlives
    // the call, and the next Play replaces it, so read live state before playing again.
    Outcome Play(const std::string& text, uint64_t seed = 0) {
        auto parsed = ScriptParser::Parse(text);
        EXPECT_TRUE(parsed) << parsed.ErrorMessage();
        Outcome o;
        if (!parsed) {
            return o;
        }
        // The earlier play is torn down before the new one is built, so two sessions of this
        // fixture never exist together.
        session.reset();
        log.reset();
        log = std::make_unique<engine::LogCapture>();
        app::GameSession::Settings settings;
        settings.seed = seed;
        session = std::make_unique<app::GameSession>(content, settings);
        // The exit time lands in the save at every reload; a fixed clock keeps dumps equal.
        core::LocalClock::SetSource([] {
            std::tm t{};
            // Months count from 0, so this is 9 May at noon. The fields left at zero are just as
            // fixed, which is what keeps two runs equal.
            t.tm_mon = 4;
            t.tm_mday = 9;
            t.tm_hour = 12;
            return t;
        });
        std::ostringstream out;
        std::ostringstream err;
        ScriptRunner runner(*session, out, err);
        // With false the game begins in the gameplay scene instead of the splash, unless the
        // script has a start command.
        o.rc = runner.Run(*parsed, false);
        o.out = out.str();
        o.err = err.str();
        std::istringstream lines(o.out);
        for (std::string line; std::getline(lines, line);) {
            // Relies on each dump being one line of JSON with nothing else on that stream. Other
            // text would make parse throw and fail the test.
            o.dumps.push_back(nlohmann::json::parse(line));
        }
        return o;
    }
};

TEST_F(ScriptRunnerTest, ACommandThatCannotBeCarriedOutStopsTheScript) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"tap NoSuchButton", "line 3: tap NoSuchButton: No button named 'NoSuchButton'"},
        {"tap Restart_Btn", "line 3: tap Restart_Btn: Button 'Restart_Btn' is not active"},
        {"press nowhere", "line 3: no cell or point named 'nowhere'"},
        {"drag 1,2 nowhere", "line 3: no cell named 'nowhere'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome o = Play("wait 0.1\n\n" + std::string(c.line) + "\ndump\n");
        EXPECT_EQ(o.rc, ScriptRunner::BadCommand);
        // Compares the whole stream, so a second message or a missing newline fails too.
        EXPECT_EQ(o.err, std::string(c.error) + "\n");
        EXPECT_TRUE(o.out.empty()) << "nothing after the bad line runs";
    }
}

// Covers the two kinds of failure: a value that differs prints expected and actual, while a
// pointer that finds nothing says so instead of showing an actual value.
TEST_F(ScriptRunnerTest, AFailedExpectationPrintsBothValuesAndStops) {
    Outcome o = Play("wait 0.1\nexpect /level/VisibleLevelId 4\ndump\n");
    EXPECT_EQ(o.rc, ScriptRunner::ExpectFailed);
    EXPECT_EQ(o.err, "line 2: expect /level/VisibleLevelId: expected 4, actual 0\n");
    EXPECT_TRUE(o.out.empty());

    // No frame has been asked for yet, but the main menu is already up: an expect on the first
    // line sees a built scene.
    o = Play("expect /screens [\"FailScreen\"]\n");
    EXPECT_EQ(o.rc, ScriptRunner::ExpectFailed);
    EXPECT_EQ(o.err,
              "line 1: expect /screens: expected [\"FailScreen\"], actual [\"MainMenuScreen\"]\n");

    o = Play("expect /level/Boss true\n");
    EXPECT_EQ(o.rc, ScriptRunner::ExpectFailed);
    EXPECT_EQ(o.err,
              "line 1: expect /level/Boss: expected true, but the state has no such value\n");
}

TEST_F(ScriptRunnerTest, APointerThatCannotNameAValueIsAFailedExpectation) {
    // The parser accepts all of these, and they fail when looked up in the state. The first index
    // is 2 to the power 64, one past the 64-bit range. An array index may not have a leading zero,
    // "-" means the place after the last element, and /coins/0 tries to step inside a number.
    for (const char* pointer : {"/grid/player/18446744073709551616", "/grid/player/01",
                                "/grid/player/-", "/coins/0", "/prefs/Coins/x"}) {
        SCOPED_TRACE(pointer);
        Outcome o = Play("expect " + std::string(pointer) + " 1\n");
        EXPECT_EQ(o.rc, ScriptRunner::ExpectFailed);
        EXPECT_EQ(o.err, "line 1: expect " + std::string(pointer) +
                             ": expected 1, but the state has no such value\n");
    }
}

TEST_F(ScriptRunnerTest, EchoedNamesAndValuesAreEscapedAndCut) {
    // 1 << 20 is 1048576, the byte count the message must report after the first 80 characters.
    const std::string huge(1 << 20, 'B');
    Outcome o = Play("wait 0.1\ntap " + huge + "\n");
    EXPECT_EQ(o.rc, ScriptRunner::BadCommand);
    EXPECT_LT(o.err.size(), 400u);
    // Finding the text at position 0 makes this a starts-with check.
    EXPECT_EQ(o.err.rfind("line 2: tap " + std::string(80, 'B') + "... (1048576 bytes): ", 0), 0u)
        << o.err.substr(0, 200);
    // The name is echoed again in the reason after the colon. No run of 100 B's anywhere means
    // that this second copy is cut as well.
    EXPECT_EQ(o.err.find(std::string(100, 'B')), std::string::npos);

    o = Play("press \x01\xff\n");
    EXPECT_EQ(o.rc, ScriptRunner::BadCommand);
    EXPECT_EQ(o.err, "line 1: no cell or point named '\\x01\\xff'\n");

    o = Play("expect /scene \"" + std::string(300, 'x') + "\"\n");
    EXPECT_EQ(o.rc, ScriptRunner::ExpectFailed);
    // Uncut, the message would pass 320 by the expected value alone: 32 characters of lead-in plus
    // 302 for the quoted string make 334.
    EXPECT_LT(o.err.size(), 320u) << "the expected value is cut";
}

TEST_F(ScriptRunnerTest, ADumpHoldsKeysThatAreNotUtf8) {
    // One key is set before the game runs and one after, so both moments of writing are covered.
    // Neither key is valid UTF-8, which the JSON library refuses to print by default.
    Outcome o = Play("set \xff\xfe 1\nwait 0.1\nset \xc3 2\ndump\n");
    ASSERT_EQ(o.rc, ScriptRunner::Done) << o.err;
    ASSERT_EQ(o.dumps.size(), 1u);
    // The lone 0xC3 opens a two-byte sequence that never continues. It appears as one replacement
    // character, U+FFFD, whose UTF-8 bytes are ef bf bd.
    EXPECT_EQ(o.dumps[0]["prefs"]["\xef\xbf\xbd"], 2) << o.out.substr(0, 300);
}

TEST_F(ScriptRunnerTest, MatchingExpectationsPass) {
    // 30.0 matches the integer 30 because JSON numbers compare by value. One second of waiting is
    // exactly 60 frames, which also shows that the expects before it advance no time.
    Outcome o = Play(
        "expect /scene \"Gameplay\"\n"
        "expect /screens [\"MainMenuScreen\"]\n"
        "expect /level/count 30.0\n"
        "expect /earnings 0\n"
        "expect /ads/0/kind \"banner\"\n"
        "wait 1\n"
        "expect /time 1\n"
        "expect /frame 60\n");
    EXPECT_EQ(o.rc, ScriptRunner::Done) << o.err;
}

// Sets that come before the first command that runs the game are in the save when the game first
// reads it. The wait is what ends this early phase.
TEST_F(ScriptRunnerTest, EarlySetsPrepareTheSaveBeforeTheGameStarts) {
    // A finished tutorial and a balance above the first price, so the opening step neither
    // grants the first-run coins nor tops the balance up.
    Outcome o = Play(
        "set Tutorial 1\nset VisibleLevelId 1\nset LevelNo 1\nset Coins 52500\nwait 0.1\ndump\n");
    ASSERT_EQ(o.rc, ScriptRunner::Done) << o.err;
    ASSERT_EQ(o.dumps.size(), 1u);
    EXPECT_EQ(o.dumps[0]["level"]["VisibleLevelId"], 1);
    EXPECT_EQ(o.dumps[0]["level"]["LevelNo"], 1);
    EXPECT_EQ(o.dumps[0]["coins"], 52500);
    // The game started on the second level: that is where the rating is offered.
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 1);
}

TEST_F(ScriptRunnerTest, BadSavedValuesAreMendedAlikeAndLoggedOnce) {
    Outcome o = Play(
        "set Tutorial 1\nset Coins -500\nset VisibleLevelId -3\nset LevelNo -3\n"
        "set SoundVolume 5\nwait 0.1\ndump\n");
    ASSERT_EQ(o.rc, ScriptRunner::Done) << o.err;
    ASSERT_EQ(o.dumps.size(), 1u);
    const nlohmann::json& d = o.dumps[0];
    EXPECT_EQ(d["level"]["LevelNo"], 0);
    EXPECT_EQ(d["level"]["VisibleLevelId"], 0);
    // The label counts from one, so the mended id 0 reads as level 01.
    EXPECT_EQ(d["levelLabel"], "LEVEL 01");
    EXPECT_EQ(d["settings"]["SoundVolume"], 0);
    std::vector<std::string> mended;
    for (const auto& line : d["log"]) {
        const std::string message = line["message"];
        // Keeps just the messages that begin with the save prefix, as the log holds other lines
        // too.
        if (message.rfind("save: ", 0) == 0) {
            mended.push_back(message);
        }
    }
    // Comparing the full list proves that each value is reported once. The order is that of the
    // game's own checks, not of the script, which sets VisibleLevelId before LevelNo.
    EXPECT_EQ(mended, (std::vector<std::string>{"save: Coins held -500, mended to 0",
                                                "save: LevelNo held -3, mended to 0",
                                                "save: VisibleLevelId held -3, mended to 0",
                                                "save: SoundVolume held 5, mended to 0"}));
}

// The same command acts differently on either side of the first wait. Coins 40000 is in the save
// before the game reads it, while 9000 is written behind a running game that already holds its
// balance.
TEST_F(ScriptRunnerTest, LaterSetsWriteTheStoreWhileCachedValuesStay) {
    Outcome o = Play(
        "set Tutorial 1\n"
        "set Coins 40000\n"
        "wait 0.1\n"
        "set Coins 9000\n"
        "set VisibleLevelId 1\n"
        "dump\n"
        "reload\n"
        "wait 0.1\n"
        "dump\n");
    ASSERT_EQ(o.rc, ScriptRunner::Done) << o.err;
    ASSERT_EQ(o.dumps.size(), 2u);
    EXPECT_EQ(o.dumps[0]["coins"], 40000) << "the balance was read once and stays cached";
    EXPECT_EQ(o.dumps[0]["prefs"]["Coins"], 9000);
    // Works because the session from Play is still alive and the balance is read directly from the
    // game.
    EXPECT_EQ(core::GameData::Coins(), 40000);
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 1)
        << "the next load reads the written level";
    // A reload builds the scene anew but does not drop the cached balance, so the stored 9000 is
    // still not picked up.
    EXPECT_EQ(o.dumps[1]["coins"], 40000);
}

TEST_F(ScriptRunnerTest, SameScriptAndSeedGiveTheSameDumps) {
    // There are 30 levels, numbered from 0, so id 30 is the first one past the end. From there the
    // level is drawn at random, which makes the seed visible in LevelNo.
    const std::string script =
        "set VisibleLevelId 30\n"
        "wait 0.5\n"
        "dump\n"
        "reload\n"
        "frames 7\n"
        "dump\n";
    Outcome first = Play("seed 11\n" + script);
    Outcome second = Play("seed 11\n" + script);
    ASSERT_EQ(first.rc, ScriptRunner::Done) << first.err;
    ASSERT_EQ(first.dumps.size(), 2u);
    // Compares the raw text, so key order and number formatting must repeat as well as the values.
    EXPECT_EQ(first.out, second.out);
    // The seed command and the seed setting are the same thing.
    EXPECT_EQ(Play(script, 11).out, first.out);

    std::set<int> drawn;
    for (int seed = 1; seed <= 12; ++seed) {
        Outcome o = Play("seed " + std::to_string(seed) + "\n" + script);
        // Takes the level from the dump before the reload, so one draw per seed is collected.
        drawn.insert(o.dumps[0]["level"]["LevelNo"].get<int>());
    }
    // Two different levels among twelve seeds are enough. A single one would mean that the seed
    // has no effect on the draw.
    EXPECT_GT(drawn.size(), 1u) << "the seed decides the draw past the end of the list";
}

// The sounds of a dump run from the first cue, which the first free unit plays while the scene
// is still being built, on across reloads; its coin texts are the current scene's.
TEST_F(ScriptRunnerTest, TheDumpHasTheSoundsOfTheRunAndTheCoinTextsOfTheScene) {
    Outcome o = Play("wait 0.5\ndump\n");
    ASSERT_EQ(o.rc, ScriptRunner::Done) << o.err;
    const nlohmann::json& first = o.dumps.at(0)["sounds"];
    ASSERT_FALSE(first.empty());
    // The cue is stamped 0.0 although the dump is taken at 0.5, so the time is that of the cue and
    // not of the capture.
    EXPECT_EQ(first[0], (nlohmann::json{{"kind", "Spawn"}, {"volume", 1.0}, {"time", 0.0}}));

    ASSERT_TRUE(ui::UI_CoinsText::Instance);
    ui::UI_CoinsText::Instance->Spawn({0, 0, 10}, "15K");
    ui::UI_CoinsText::Instance->Spawn({0, 0, 10}, "30K");
    // Captures straight from the live session, since the script has ended and these texts were
    // spawned afterwards. They are listed in the order of spawning.
    EXPECT_EQ(app::StateDump::Capture(*session)["coinTexts"]["shown"],
              (nlohmann::json{"15K", "30K"}));

    session->World().ReloadActiveScene();
    // The frames let the reloaded scene come up before the state is captured.
    engine::HeadlessHost(session->World()).StepFrames(2);
    nlohmann::json reloaded = app::StateDump::Capture(*session);
    EXPECT_EQ(reloaded["coinTexts"]["shown"], nlohmann::json::array());
    const nlohmann::json& sounds = reloaded["sounds"];
    // The new scene may add sounds of its own, so the list may grow, but it must not be shorter
    // than the range the loop indexes.
    ASSERT_GE(sounds.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(sounds[i], first[i]) << i;
    }
}

// ---- The real program ----

struct ProgramRun {
    // Stays -1 if the program could not be started, and is set to -1 if it did not exit normally,
    // for example when a signal ended it.
    int rc = -1;
    std::string output;
};

ProgramRun RunProgram(const std::string& name, const std::string& script) {
    fs::path dir =
        fs::temp_directory_path() / ("toyfront_script_" + name + "_" + std::to_string(::getpid()));
    // A folder left by an interrupted run could hold an old prefs.db, whose saved values would
    // change the result.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the program opens it.
    std::ofstream(dir / "test.script") << script;
    // The quotes keep paths with spaces whole. popen reads standard output alone, so 2>&1 is
    // needed to see the error messages too.
    std::string command = "'" TOYFRONT_BINARY "' script '" + (dir / "test.script").string() +
                          "' --prefs '" + (dir / "prefs.db").string() + "' 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[512];
    // Reads to the end of the output before pclose, because a program with more to say would
    // otherwise block on a full pipe or lose its reader.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        run.output.append(buffer, n);
    }
    int status = ::pclose(pipe);
    // pclose returns a wait status rather than the exit code, so the code has to be extracted, and
    // that is valid just for a normal exit.
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove_all(dir);
    return run;
}

// Ties the outcomes to exit codes: 0 for a finished script, 1 for a failed expectation, 2 for a
// command that is wrong or cannot be carried out.
TEST(ScriptProgram, ExitCodesAndMessages) {
    ProgramRun bad = RunProgram("bad", "wait 0.1\n# fine so far\njump 3\ndump\n");
    EXPECT_EQ(bad.rc, 2);
    EXPECT_NE(bad.output.find("line 3: unknown command 'jump'"), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("\"scene\""), std::string::npos) << "the script did not run";

    // This line parses, and the missing button is noticed when the tap is played, yet the exit
    // code is the same as for a parse error.
    ProgramRun missing = RunProgram("tap", "wait 0.1\ntap Nothing\ndump\n");
    EXPECT_EQ(missing.rc, 2);
    EXPECT_NE(missing.output.find("line 2: tap Nothing"), std::string::npos) << missing.output;

    ProgramRun failed = RunProgram("expect", "dump\nexpect /coins 12\n");
    EXPECT_EQ(failed.rc, 1);
    EXPECT_NE(failed.output.find("line 2: expect /coins: expected 12, actual 0"), std::string::npos)
        << failed.output;
    EXPECT_NE(failed.output.find("\"scene\":\"Gameplay\""), std::string::npos)
        << "the dump before the failure was printed";

    ProgramRun good = RunProgram("good", "expect /level/VisibleLevelId 0\nwait 0.2\n");
    EXPECT_EQ(good.rc, 0) << good.output;

    // Repeats the oversized index in the real program, where an exception nobody caught would end
    // the process abnormally and give -1 instead of 1.
    ProgramRun index = RunProgram("index", "expect /grid/player/18446744073709551616 1\n");
    EXPECT_EQ(index.rc, 1) << index.output;
    EXPECT_NE(index.output.find("line 1: expect /grid/player/18446744073709551616: expected 1, "
                                "but the state has no such value"),
              std::string::npos)
        << index.output;
}

TEST(ScriptProgram, AFolderGivenAsTheScriptIsABadArgument) {
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront_script_dir_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The slash after the folder name checks that the path is recognised as a folder in that
    // spelling too.
    const std::string command = "'" TOYFRONT_BINARY "' script '" + dir.string() + "/' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    fs::remove_all(dir);
    // The exit code below has a meaning only if the program exited by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(output.find("it is a folder"), std::string::npos) << output;
}

}  // namespace
