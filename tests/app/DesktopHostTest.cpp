/*
 * Runs the built game as a separate process without a display and checks its exit code and
 * message, for plain play and for a script.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

ProgramRun RunProgram(const std::string& args) {
    // Unsetting the variables gives the same result on a desktop as on a headless machine. popen
    // reads standard output only, so 2>&1 is needed to catch error messages.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                      std::string(TOYFRONT_BINARY) + " " + args + " 2>&1";
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        return r;
    }
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p)) {
        r.output += buf.data();
    }
    int status = pclose(p);
    // pclose returns a wait status, not an exit code. A program ended by a signal gives -1, so a
    // crash cannot pass for exit 1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Without a display the game says so and points at headless play, instead of crashing or
// running in an invisible window.
TEST(DesktopHost, NoDisplayIsAClearErrorWithExitOne) {
    const std::string prefs =
        ::testing::TempDir() + "toyfront_nodisplay_" + std::to_string(getpid()) + ".db";
    for (const char* mode : {"", "--script " TOYFRONT_SOURCE_DIR "/tests/window/battle.script"}) {
        ProgramRun r = RunProgram(std::string(mode) + " --prefs " + prefs);
        SCOPED_TRACE(mode);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("toyfront: cannot open a window"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("toyfront script FILE"), std::string::npos) << r.output;
    }
    std::remove(prefs.c_str());
}

}  // namespace
