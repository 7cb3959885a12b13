/*
 * Tests the command line at two levels. The first two tests call ParseOptions in this process and
 * look at the fields or the error text it returns; the last two start the built program through
 * RunProgram and judge its output and exit status. The program's refusal test fills a scratch
 * folder with things that are not saves, points --prefs at them, and then compares the folder with
 * what was put there.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/Options.h"

using app::Options;
using app::ParseOptions;

namespace {

TEST(Options, AcceptsEveryDocumentedForm) {
    auto r = ParseOptions({"script", "level.script", "--prefs", "p.db", "--seed", "42",
                           "--analytics", "a.jsonl", "--from-splash"});
    ASSERT_TRUE(r) << r.ErrorMessage();
    EXPECT_EQ(r->mode, Options::Mode::Script);
    EXPECT_EQ(r->scriptFile, "level.script");
    EXPECT_EQ(r->prefsPath, "p.db");
    EXPECT_EQ(r->seed, 42u);
    EXPECT_EQ(r->analyticsPath, "a.jsonl");
    EXPECT_TRUE(r->fromSplash);

    auto game = ParseOptions({"--script", "s.txt", "--screenshot", "out.png", "--frame-stats"});
    ASSERT_TRUE(game) << game.ErrorMessage();
    EXPECT_EQ(game->mode, Options::Mode::Game);
    EXPECT_EQ(game->screenshotPath, "out.png");
    // renderScale is dereferenced further down, so false here means that it holds no value, not a
    // scale of zero.
    EXPECT_FALSE(game->quality);
    EXPECT_FALSE(game->renderScale);

    auto tuned = ParseOptions({"--quality", "0", "--render-scale", "0.25", "--font", "f.ttf"});
    ASSERT_TRUE(tuned) << tuned.ErrorMessage();
    EXPECT_EQ(tuned->quality, 0);
    EXPECT_FLOAT_EQ(*tuned->renderScale, 0.25f);
    EXPECT_EQ(tuned->fontPath, "f.ttf");
    // 2 and 1 are accepted here while the table below refuses 3 and 1.01, which pins the upper
    // ends; 0 and 0.25 above, against -1 and 0.2 below, pin the lower ones.
    EXPECT_EQ(ParseOptions({"--quality", "2", "--render-scale", "1"})->quality, 2);
    EXPECT_EQ(ParseOptions({})->mode, Options::Mode::Game);
    EXPECT_EQ(ParseOptions({"--version"})->mode, Options::Mode::Version);
}

TEST(Options, RejectsBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // The long seed has 23 digits, more than 64 bits can hold, and 12x starts with a valid number,
    // so reading a prefix is not enough. nan compares false with both bounds, so a plain
    // below-or-above test would let it through.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--prefs"}, "--prefs"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "12x"}, "--seed"},
        {{"--seed", "99999999999999999999999"}, "--seed"},
        {{"script"}, "FILE"},
        {{"script", "--seed", "1"}, "FILE"},
        {{"play"}, "play"},
        {{"script", "a", "b"}, "'b'"},
        {{"--screenshot", "x.png"}, "--script"},
        {{"script", "a", "--frame-stats"}, "window"},
        {{"--quality", "3"}, "--quality"},
        {{"--quality", "-1"}, "--quality"},
        {{"--quality", "1.5"}, "--quality"},
        {{"--quality"}, "--quality"},
        {{"--render-scale", "0.2"}, "--render-scale"},
        {{"--render-scale", "1.01"}, "--render-scale"},
        {{"--render-scale", "nan"}, "--render-scale"},
        {{"--render-scale", "half"}, "--render-scale"},
        {{"--font"}, "--font"},
        {{"script", "a", "--quality", "1"}, "window"},
    };
    for (const Case& c : cases) {
        auto r = ParseOptions(c.args);
        EXPECT_FALSE(r) << "accepted: " << c.args[0];
        if (!r) {
            EXPECT_NE(r.ErrorMessage().find(c.mentions), std::string::npos) << r.ErrorMessage();
            EXPECT_EQ(r.ErrorMessage().find('\n'), std::string::npos) << "one line only";
        }
    }
}

// The program run with `args` (shell words after its path): what it printed on its standard
// output, and its exit status as the shell reports it.
struct Ran {
    std::string out;
    // Stays -1 if the shell could not be started; otherwise it is the wait status from pclose,
    // where on Linux exit code 2 reads as 512.
    int status = -1;
};

Ran RunProgram(const std::string& args) {
    Ran ran;
    const std::string cmd = std::string(TOYFRONT_BINARY) + " " + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
        ADD_FAILURE() << "cannot run " << cmd;
        return ran;
    }
    std::array<char, 256> buf{};
    // fgets takes at most 255 characters a call, so a longer line arrives in pieces that are
    // joined here.
    while (fgets(buf.data(), buf.size(), p)) {
        ran.out += buf.data();
    }
    ran.status = pclose(p);
    return ran;
}

// The real program: a bad command line prints one line and exits with 2. Whatever a typo
// points --prefs at stays as it was: only a save is ever opened as one.
TEST(Options, ProgramRefusesABadCommandLineWithOneLineAndExitTwo) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("toyfront_prefs_arg_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "folder" / "inside.txt") << "kept";
    std::ofstream(dir / "notes.txt") << "gold=100\n";
    // Opening a pipe for reading blocks while nobody writes to it, so a program that did that
    // before checking the file type would hang here.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::ofstream(dir / "play.script") << "wait 0.1\n";
    const std::string script = "script '" + (dir / "play.script").string() + "' --prefs '";
    struct Case {
        std::string args;
        const char* problem;
    };
    const Case cases[] = {
        {"--no-such-flag", "--no-such-flag"},
        {script + (dir / "folder").string() + "'", "not a regular file"},
        {script + (dir / "notes.txt").string() + "'", "not a save file (not an SQLite database)"},
        {script + (dir / "pipe").string() + "'", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // popen captures standard output alone; the redirect brings the error line in too.
        const Ran ran = RunProgram(c.args + " 2>&1");
        ASSERT_TRUE(WIFEXITED(ran.status));
        EXPECT_EQ(WEXITSTATUS(ran.status), 2);
        EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 1) << ran.out;
        EXPECT_NE(ran.out.find(c.problem), std::string::npos) << ran.out;
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    // Directory order is unspecified, hence the sort. A stray file left beside notes.txt, such as
    // a journal, would fail the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "notes.txt", "pipe", "play.script"}));
    EXPECT_TRUE(fs::exists(dir / "folder" / "inside.txt"));
    std::ifstream notes(dir / "notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "gold=100\n");
    fs::remove_all(dir);
}

TEST(Options, ProgramPrintsVersionAndHelp) {
    for (const char* flag : {"--version", "--help"}) {
        const Ran ran = RunProgram(flag);
        // Zero for the whole wait status means a normal exit with code 0. There is no redirect
        // here, so the text must come on standard output.
        EXPECT_EQ(ran.status, 0) << flag;
        EXPECT_NE(ran.out.find("toyfront"), std::string::npos) << flag;
    }
}

}  // namespace
