// The game killed at a chosen moment and started again on the same save: what the player had
// won or built by then is still there. A child process plays a script and kills itself right
// after its last frame, so nothing but what that frame committed reaches the save; a second
// start on the same save then checks the state with a script of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

// Runs `script` on the save at `path`; the runner's exit code, with its messages in `err`.
int Play(const std::string& script, const std::string& path, std::string& err) {
    auto parsed = app::ScriptParser::Parse(script);
    if (!parsed) {
        err = parsed.ErrorMessage();
        return -1;
    }
    app::GameSession::Settings settings;
    settings.prefsPath = path;
    app::GameSession session(testsupport::ShippedContent(), settings);
    std::ostringstream out;
    std::ostringstream errors;
    app::ScriptRunner runner(session, out, errors);
    const int rc = runner.Run(*parsed, false);
    err = errors.str();
    return rc;
}

// Plays `script` in a child process that dies of SIGKILL right after the script's last frame.
// Returns "" when it did, or what went wrong instead.
std::string PlayAndKill(const std::string& script, const std::string& path) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        engine::LogCapture quiet;
        std::string err;
        if (Play(script, path, err) != 0) {
            ::_exit(3);
        }
        ::kill(::getpid(), SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return "no child process";
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return "";
    }
    return WIFEXITED(status)
               ? "the child's script failed (exit " + std::to_string(WEXITSTATUS(status)) + ")"
               : "the child died otherwise";
}

struct Case {
    const char* name;
    const char* beforeTheKill;
    const char* afterTheStart;
};

// A won level on the first level: a level-3 unit against the level's one enemy, which dies
// about 3.3 s after the battle button; the complete screen comes 6.5 s later, the reward
// panel's no-thanks button 3.5 s after that.
const char* const Victory = "seed 3\nset Tutorial 1\nset Grid_Cell_0 3\nwait 1\ntap Battle_Btn\n";
// The level won and paid once: 15 000 coins of the first level's start and 30 000 earned.
const char* const WonAndPaidOnce =
    "frames 1\nexpect /level/LevelNo 1\nexpect /level/VisibleLevelId 1\nexpect /coins 45000\n"
    "expect /prefs/UnpaidReward 0\nexpect /screens [\"MainMenuScreen\"]\n";

TEST(KilledMidway, TheNextStartFindsWhatTheGameHadWon) {
    const Case cases[] = {
        {"merge waiting for the unlock panel",
         "seed 5\nset Tutorial 1\nset Grid_Cell_2 2\nset Grid_Cell_5 2\nwait 1\n"
         "drag Cell_5 Cell_2\nwait 1\nexpect /grid/player/2/unit null\n",
         "wait 1\nexpect /grid/player/2/unit/level 3\nexpect /grid/player/5/unit null\n"},
        {"celebration of a won level", "wait 4\nexpect /screens [\"GamePlayScreen\"]\n",
         WonAndPaidOnce},
        {"reward panel, nothing pressed",
         "wait 10\nexpect /screens [\"LevelCompleteScreen\"]\nexpect /earnings 30000\n",
         WonAndPaidOnce},
        {"reward panel, the video's reward never came",
         "wait 13.5\nads rewarded skip\ntap RewardBtn\nframes 2\nexpect /coins 15000\n",
         WonAndPaidOnce},
        {"reward paid by the panel, before the reload",
         "wait 13.5\ntap NoThanks\nexpect /coins 45000\n", WonAndPaidOnce},
    };
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront_killed_" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string path = (dir / "save.db").string();
        std::string before = c.beforeTheKill;
        if (before.rfind("seed 5", 0) != 0) {
            before = Victory + before;
        }
        ASSERT_EQ(PlayAndKill(before, path), "");
        // Twice: what was owed is paid at the first start only.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            engine::LogCapture quiet;
            std::string err;
            EXPECT_EQ(Play(c.afterTheStart, path, err), 0) << err;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
