/*
 * Checks that a script can choose the scene it begins in, whatever the caller of the runner asked
 * for. Each script is parsed, played on a new session and judged by its return code and error
 * text. A start command is accepted after seed and set, but not once a frame has run. Malformed
 * start lines are refused earlier, by the parser.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "content/GameContent.h"
#include "engine/Log.h"

namespace {

using app::ScriptParser;
using app::ScriptRunner;

// `start splash|gameplay` picks the first scene from inside the script, so that a recorded
// play (which starts at the splash, as the window does) replays with a bare `toyfront script`.
TEST(ScriptStartTest, TheScriptPicksItsFirstScene) {
    auto content = content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data");
    ASSERT_TRUE(content) << content.ErrorMessage();
    struct Case {
        const char* script;
        bool runnerFromSplash;
        int rc;
        const char* error;
    };
    // In the two passing rows the flag asks for the opposite scene, so they pass only if the
    // script's choice wins.
    const Case cases[] = {
        {"start splash\nframes 1\nexpect /scene \"Splash\"\n", false, ScriptRunner::Done, ""},
        {"seed 1\nset Coins 5\nstart gameplay\nframes 1\nexpect /scene \"Gameplay\"\n", true,
         ScriptRunner::Done, ""},
        {"frames 1\nstart splash\n", false, ScriptRunner::BadCommand,
         "line 2: start must come before the first command that runs the game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Declared before the session, so it is destroyed after it.
        engine::LogCapture log;
        auto parsed = ScriptParser::Parse(c.script);
        ASSERT_TRUE(parsed) << parsed.ErrorMessage();
        app::GameSession session(*content, {});
        std::ostringstream out;
        std::ostringstream err;
        ScriptRunner runner(session, out, err);
        EXPECT_EQ(runner.Run(*parsed, c.runnerFromSplash), c.rc) << err.str();
        EXPECT_NE(err.str().find(c.error), std::string::npos) << err.str();
    }
    for (const char* bad : {"start", "start menu", "start splash now"}) {
        auto parsed = ScriptParser::Parse(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_NE(parsed.ErrorMessage().find("line 1: start needs"), std::string::npos)
            << parsed.ErrorMessage();
    }
}

}  // namespace
