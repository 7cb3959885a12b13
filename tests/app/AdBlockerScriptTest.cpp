/*
 * Checks the script commands that stand in for a network, and the popup that a blocked ad-blocker
 * probe raises, at three levels: the parser alone, a game session in this process, and the game's
 * program run as a child. The session tests send script text through the parser to a runner, then
 * judge the result from the state dump, the HTTP client's record of requests or a raycast into the
 * UI. The program test replaces scripted answers with real requests to a local server, which hands
 * out its queued answers in order.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../platform/LocalHttpServer.h"
#include "app/GameSession.h"
#include "app/Options.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "core/GameData.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiRaycaster.h"
#include "platform/CurlHttpClient.h"

namespace {

namespace fs = std::filesystem;
using app::ScriptCommand;
using app::ScriptParser;
using Kind = ScriptCommand::Kind;
using platformtest::LocalHttpServer;

// A failed load is recorded without stopping, because gtest's ASSERT macros only work in functions
// that return void; the caller then receives null.
std::shared_ptr<content::GameContent> LoadContent() {
    auto loaded = content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data");
    EXPECT_TRUE(loaded) << loaded.ErrorMessage();
    return loaded ? *loaded : nullptr;
}

TEST(AdBlockerScript, TheNetworkCommandsRefuseBadArguments) {
    const char* const remote =
        "ads remote needs 'ShowAdBlockerPanel 0|1', 'AdBlockerAfterXLevel N' (N from 0 to 100000) "
        "or 'InGameAdPeriod SECONDS' (0 or more)";
    const char* const http = "http needs ok, a status from 100 to 599, fail or timeout";
    struct Case {
        const char* line;
        const char* error;
    };
    // The numbers sit just outside their ranges: 100001 is one above the limit for levels, 99 and
    // 600 enclose the statuses 100 to 599. "2e2" would be 200 to a floating-point reader, so its
    // refusal shows that only plain digits count, and "OK" shows that case matters.
    const Case cases[] = {
        {"ads remote", remote},
        {"ads remote ShowAdBlockerPanel", remote},
        {"ads remote ShowAdBlockerPanel yes", remote},
        {"ads remote ShowAdBlockerPanel 2", remote},
        {"ads remote AdBlockerAfterXLevel -1", remote},
        {"ads remote AdBlockerAfterXLevel 3.5", remote},
        {"ads remote AdBlockerAfterXLevel 100001", remote},
        {"ads remote ShowBanner 1", remote},
        {"ads remote AdBlockerAfterXLevel 3 4", remote},
        {"net", "net needs reachable or unreachable"},
        {"net down", "net needs reachable or unreachable"},
        {"net reachable now", "net needs reachable or unreachable"},
        {"http", http},
        {"http 99", http},
        {"http 600", http},
        {"http 200 ok", http},
        {"http OK", http},
        {"http 2e2", http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = ScriptParser::Parse(std::string("wait 1\n") + c.line + "\n");
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.ErrorMessage(), "line 2: " + std::string(c.error));
    }
}

TEST(AdBlockerScript, TheNetworkCommandsReadTheirValues) {
    auto parsed = ScriptParser::Parse(
        "ads remote ShowAdBlockerPanel true\n"
        "ads remote ShowAdBlockerPanel 0\n"
        "ads remote AdBlockerAfterXLevel 12\n"
        "net unreachable\n"
        "http ok\n"
        "http 404\n"
        "http fail\n"
        "http timeout\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    const std::vector<ScriptCommand>& c = *parsed;
    // Fatal, because the checks below index up to c[7].
    ASSERT_EQ(c.size(), 8u);
    EXPECT_EQ(c[0].kind, Kind::AdsRemote);
    // The word true is read as 1, although the refusal message offers only 0 and 1; "yes" is still
    // refused above.
    EXPECT_EQ(c[0].count, 1);
    EXPECT_EQ(c[1].count, 0);
    // args holds the words after the command's name, so "remote" comes first. The number is kept
    // twice, as the text "12" here and as the integer 12 in count.
    EXPECT_EQ(c[2].args, (std::vector<std::string>{"remote", "AdBlockerAfterXLevel", "12"}));
    EXPECT_EQ(c[2].count, 12);
    EXPECT_EQ(c[3].kind, Kind::Net);
    EXPECT_EQ(c[4].kind, Kind::Http);
    // ok is shorthand for status 200, while fail and timeout below are recognised by their word in
    // args.
    EXPECT_EQ(c[4].count, 200);
    EXPECT_EQ(c[5].count, 404);
    EXPECT_EQ(c[6].args, std::vector<std::string>{"fail"});
    EXPECT_EQ(c[7].args, std::vector<std::string>{"timeout"});
}

TEST(AdBlockerScript, HttpBelongsToScriptsInTheOptions) {
    auto headless = app::ParseOptions({"script", "a.script", "--http", "real"});
    ASSERT_TRUE(headless) << headless.ErrorMessage();
    EXPECT_TRUE(headless->realHttp);
    auto window = app::ParseOptions({"--script", "a.script", "--http", "real"});
    ASSERT_TRUE(window) << window.ErrorMessage();
    EXPECT_TRUE(window->realHttp);
    // Real requests are refused when no script is given, in either of the two forms above; an
    // unknown value or a missing one is refused too.
    EXPECT_FALSE(app::ParseOptions({"--http", "real"}));
    EXPECT_FALSE(app::ParseOptions({"script", "a.script", "--http", "fake"}));
    EXPECT_FALSE(app::ParseOptions({"script", "a.script", "--http"}));
}

// A game session with its scene built from the shipped data.
struct AdBlockerSessionTest : ::testing::Test {
    // Loaded while the fixture is constructed, which gtest does afresh for each test, so it is
    // ready when SetUp builds the first session.
    std::shared_ptr<content::GameContent> content = LoadContent();
    engine::LogCapture log;
    std::unique_ptr<app::GameSession> session;

    void SetUp() override { Make({}); }
    void TearDown() override { session.reset(); }

    void Make(const app::GameSession::Settings& settings) {
        // Assignment alone would destroy the old session only after the new one had been built,
        // leaving two alive at once.
        session.reset();
        session = std::make_unique<app::GameSession>(content, settings);
        session->World().Prefs().SetInt("PrivacyPolicy", 1);
        session->World().Prefs().SetInt("Tutorial", 1);
    }
    // Plays `text`; returns the exit code, with the error stream in `err`.
    int Play(const std::string& text, std::string* err = nullptr) {
        auto parsed = ScriptParser::Parse(text);
        EXPECT_TRUE(parsed) << parsed.ErrorMessage();
        std::ostringstream out;
        std::ostringstream errors;
        app::ScriptRunner runner(*session, out, errors);
        int rc = runner.Run(*parsed, false);
        if (err) {
            *err = errors.str();
        }
        // A failed expect line in the script fails the test here; any other code, such as
        // BadCommand, goes back to the caller to judge.
        EXPECT_TRUE(rc != app::ScriptRunner::ExpectFailed) << errors.str();
        return rc;
    }
    nlohmann::json State() { return app::StateDump::Capture(*session); }

    // A name that isn't found is recorded as a failure and yields a default Vec2, so the test runs
    // on with that point.
    engine::Vec2 CentreOf(const std::string& name) {
        engine::SceneObject* o = session->World().Find(name);
        EXPECT_TRUE(o) << name;
        auto* rect = o ? o->GetComponent<engine::RectTransform>() : nullptr;
        return rect ? rect->ScreenRect().Center() : engine::Vec2{};
    }
    // Climbs from the hit object through its parents, so a hit on the popup itself or on anything
    // nested in it counts. A null hit, where the ray met nothing, gives false.
    bool InPopup(const engine::SceneObject* hit) {
        for (; hit; hit = hit->Parent()) {
            if (hit->Name() == "PopUp") {
                return true;
            }
        }
        return false;
    }
};

TEST_F(AdBlockerSessionTest, WithoutANetworkThereIsNoProbe) {
    // The 404 would raise the popup if a probe went out, as the popup test below shows, so its
    // absence here comes from the unreachable network.
    Play(
        "ads remote ShowAdBlockerPanel 1\nads remote AdBlockerAfterXLevel 0\nnet unreachable\n"
        "http 404\nframes 3\n");
    nlohmann::json s = State();
    EXPECT_EQ(s["adBlocker"]["probes"], nlohmann::json::array());
    EXPECT_EQ(s["adBlocker"]["popup"], false);
    EXPECT_TRUE(session->Http().Requests().empty());
}

TEST_F(AdBlockerSessionTest, TheProbedAddressAndThePausingComeFromTheData) {
    Play("ads remote ShowAdBlockerPanel 1\nads remote AdBlockerAfterXLevel 0\nframes 2\n");
    // Fatal, since the next check reads the first request.
    ASSERT_EQ(session->Http().Requests().size(), 1u);
    EXPECT_EQ(session->Http().Requests()[0], content->adBlocker.adBlockerProbeUrl);
    EXPECT_EQ(State()["adBlocker"]["popup"], false);
}

// The popup lies over every canvas: wherever a finger lands it meets the popup, and a press on
// the battle button below does nothing until the popup is gone.
TEST_F(AdBlockerSessionTest, ThePopupTakesEveryPressBelowIt) {
    Play(
        "ads remote ShowAdBlockerPanel 1\nads remote AdBlockerAfterXLevel 0\nhttp 404\n"
        "frames 2\nexpect /adBlocker/popup true\n");
    engine::World& world = session->World();
    const float w = static_cast<float>(engine::Screen::Width());
    const float h = static_cast<float>(engine::Screen::Height());
    const engine::Vec2 battle = CentreOf("Battle_Btn");
    for (engine::Vec2 p : {engine::Vec2{w / 2, h / 2}, engine::Vec2{2, 2},
                           engine::Vec2{w - 2, h - 2}, battle, CentreOf("SpawnMelee_Btn")}) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_TRUE(InPopup(engine::UiRaycaster::Raycast(world, p)));
    }
    // Press and release are queued a frame apart, so the UI sees the finger go down in one frame
    // and lift in the next.
    auto pressBattle = [&] {
        session->Input().QueuePress(battle);
        engine::HeadlessHost(world).StepFrame();
        session->Input().QueueRelease(battle);
        engine::HeadlessHost(world).StepFrame();
    };
    core::GameData::SetCoins(100000);
    Play("tap SpawnMelee_Btn\n");  // an army to fight with (a script's tap is no finger)
    // The army already stands, so only the popup keeps this press from starting the fight; the
    // same press at the end does start it.
    pressBattle();
    EXPECT_EQ(State()["battle"]["fighting"], false);

    // The answer must change before the tap, because a retry sends a probe of its own and a
    // blocked one leaves the popup up.
    Play("http ok\ntap RetryBtn\nframes 1\nexpect /adBlocker/popup false\n");
    EXPECT_FALSE(InPopup(engine::UiRaycaster::Raycast(world, battle)));
    pressBattle();
    EXPECT_EQ(State()["battle"]["fighting"], true);
}

TEST_F(AdBlockerSessionTest, ScriptedAnswersNeedTheScriptedClient) {
    platform::CurlHttpClient real;
    app::GameSession::Settings settings;
    settings.httpClient = &real;
    Make(settings);
    std::string err;
    // The parser accepts this line, as it doesn't know which client is in use; the runner refuses
    // it when it gets there.
    EXPECT_EQ(Play("wait 0.1\nhttp ok\n", &err), app::ScriptRunner::BadCommand);
    EXPECT_EQ(err, "line 2: http answers are scripted; this run sends real requests\n");
}

// The program itself with --http real, its ads file pointed at a server on this machine that
// first refuses the script, then cuts the retry off, then serves it.
TEST(AdBlockerProgram, ARealProbeOfALocalServerGoesBlockedFailedThenThrough) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Running());
    // One answer for each probe the script causes: the first check, then the two taps on the retry
    // button.
    server.Queue(
        {LocalHttpServer::Mode::Missing, LocalHttpServer::Mode::Close, LocalHttpServer::Mode::Ok});

    // The process id keeps test runs at the same time out of each other's folders; leftovers under
    // the same name are cleared first.
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront_adblock_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The program reads this copy through TOYFRONT_DATA, so the probe address can be changed
    // without touching the source tree.
    fs::copy(fs::path(TOYFRONT_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
    nlohmann::json ads = nlohmann::json::parse(std::ifstream(dir / "data" / "ads.json"));
    ads["adBlocker"]["adBlockerProbeUrl"] = server.Url("/pagead/js/adsbygoogle.js");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program opens it.
    std::ofstream(dir / "data" / "ads.json") << ads.dump(2);
    std::ofstream(dir / "test.script") << "set PrivacyPolicy 1\n"
                                          "set Tutorial 1\n"
                                          "ads remote ShowAdBlockerPanel 1\n"
                                          "ads remote AdBlockerAfterXLevel 0\n"
                                          "frames 2\n"
                                          "expect /adBlocker/popup true\n"
                                          "tap RetryBtn\n"
                                          "expect /adBlocker/popup true\n"
                                          "expect /toasts [\"Not Connected!\"]\n"
                                          "tap RetryBtn\n"
                                          "expect /adBlocker/popup false\n"
                                          "expect /adBlocker/timeScale 1\n"
                                          "dump\n";
    const std::string command = "TOYFRONT_DATA='" + (dir / "data").string() +
                                "' '" TOYFRONT_BINARY "' script '" +
                                (dir / "test.script").string() + "' --prefs '" +
                                (dir / "prefs.db").string() + "' --http real 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512];
    // Reads until the child closes its end, where fread returns 0. This has to come before pclose:
    // a child blocked on a full pipe would never exit.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // Removed before the checks below, since a failing ASSERT returns at once and would leave the
    // folder behind.
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_EQ(server.Requests(), 3);
    // The dump is the last line.
    std::string last = output.substr(0, output.find_last_not_of('\n') + 1);
    // With "a\n{}\n" the line above leaves "a\n{}" and this one "{}". If there is no newline,
    // rfind gives npos, which wraps to 0 when 1 is added, and the whole text is kept.
    last = last.substr(last.rfind('\n') + 1);
    // The false turns exceptions off: text that isn't JSON gives a discarded value, and the next
    // check can then print the program's whole output.
    nlohmann::json dump = nlohmann::json::parse(last, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << output;
    // The cut connection is recorded as blocked, just like the refused request before it.
    EXPECT_EQ(dump["adBlocker"]["probes"],
              nlohmann::json::parse(R"([{"kind": "first", "result": "blocked"},
                                        {"kind": "retry", "result": "blocked"},
                                        {"kind": "retry", "result": "clear"}])"));
}

}  // namespace
