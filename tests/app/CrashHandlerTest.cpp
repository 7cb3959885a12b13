#include "app/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;
using app::CrashHandler;

enum class Crash { Segv, Abort, Fpe, Exception };

[[gnu::noinline]] void ThrowOnPurpose() {
    throw std::runtime_error("the level file vanished");
}

// Dies the way it is told to, from a frame of its own that the trace must show. A protected
// page faults for real, where a null write would be caught first by the sanitizers' checks;
// the exception escapes a thread, where nothing (not the test framework) can catch it.
[[gnu::noinline]] void CrashOnPurpose(Crash how) {
    switch (how) {
        case Crash::Segv: {
            void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            *static_cast<volatile int*>(page) = 1;
            break;
        }
        case Crash::Abort:
            std::abort();
        case Crash::Fpe:
            raise(SIGFPE);
            break;
        case Crash::Exception:
            std::thread(ThrowOnPurpose).join();
            break;
    }
    // Keeps the frame from becoming a tail call.
    asm volatile("");
}

std::vector<fs::path> Reports(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        out.push_back(e.path());
    }
    return out;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The same folder in the test and in its death-test child (a new process running the test
// again): named after this test program, not after a process id.
fs::path ScratchDir(int kind) {
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    return fs::temp_directory_path() /
           ("crash-test-" + std::to_string(std::hash<std::string>{}(exe)) + "-" +
            std::to_string(kind));
}

struct CrashCase {
    const char* name;
    Crash how;
    int signal;
    const char* cause;
};

void PrintTo(const CrashCase& c, std::ostream* os) {
    *os << c.name;
}

class CrashHandlerDeathTest : public ::testing::TestWithParam<CrashCase> {};

// One death a test: the death-test child runs the test again up to its death statement, so
// checks of an earlier death's report cannot sit before it.
TEST_P(CrashHandlerDeathTest, EachFatalCauseLeavesAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashCase& c = GetParam();
    // A state directory that does not exist yet, two levels down.
    const fs::path state = ScratchDir(static_cast<int>(c.how));
    const fs::path dir = state / "toyfront";
    if (!::testing::internal::InDeathTestChild()) {
        fs::remove_all(state);
    }
    EXPECT_EXIT(
        {
            CrashHandler::Install({dir.string(), "9.8.7"});
            engine::Log::Warning("the last words before the crash");
            CrashOnPurpose(c.how);
        },
        ::testing::KilledBySignal(c.signal), "report written to .*crash-[0-9]{8}-[0-9]{6}");

    // One report, once: an uncaught exception's abort is not a second crash.
    std::vector<fs::path> reports = Reports(dir);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::others_all, fs::perms::none);
    const std::string report = ReadAll(reports[0]);
    EXPECT_NE(report.find("toyfront 9.8.7 crashed: " + std::string(c.cause)), std::string::npos)
        << report;
    EXPECT_NE(report.find("OnPurpose"), std::string::npos) << report;
    EXPECT_NE(report.find("[warning] the last words before the crash"), std::string::npos)
        << report;
    fs::remove_all(state);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, CrashHandlerDeathTest,
    ::testing::Values(CrashCase{"segv", Crash::Segv, SIGSEGV, "SIGSEGV"},
                      CrashCase{"abort", Crash::Abort, SIGABRT, "SIGABRT"},
                      CrashCase{"fpe", Crash::Fpe, SIGFPE, "SIGFPE"},
                      CrashCase{"exception", Crash::Exception, SIGABRT,
                                "uncaught exception std::runtime_error: the level file vanished"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a state directory the crash is still told on standard error.
TEST(CrashHandlerNoDirectoryDeathTest, StillSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CrashHandler::Install({"", "1.0"});
            CrashOnPurpose(Crash::Abort);
        },
        ::testing::KilledBySignal(SIGABRT), "crashed: SIGABRT.*no report written");
}

TEST(CrashHandlerTest, FileNamesAreTheUtcTime) {
    struct Case {
        std::time_t when;
        const char* name;
    };
    const Case cases[] = {
        {0, "crash-19700101-000000.txt"},
        {951782400, "crash-20000229-000000.txt"},  // a leap day
        {1767225599, "crash-20251231-235959.txt"},
        {4102444800, "crash-21000101-000000.txt"},  // 2100 is no leap year
    };
    for (const Case& c : cases) {
        char name[CrashHandler::FileNameBytes];
        CrashHandler::FileName(c.when, name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(CrashHandlerTest, TheDirectoryFollowsXdgStateHome) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedState = oldState ? oldState : "";
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/player", 1);
    setenv("XDG_STATE_HOME", "/var/state", 1);
    EXPECT_EQ(CrashHandler::DefaultDirectory(), "/var/state/toyfront");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // invalid: ignored
    EXPECT_EQ(CrashHandler::DefaultDirectory(), "/home/player/.local/state/toyfront");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(CrashHandler::DefaultDirectory(), "/home/player/.local/state/toyfront");
    unsetenv("HOME");
    EXPECT_EQ(CrashHandler::DefaultDirectory(), "");
    oldState ? setenv("XDG_STATE_HOME", savedState.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
