#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ScriptCommand.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "content/GameContent.h"

namespace {

namespace fs = std::filesystem;
using app::ScriptCommand;
using Kind = ScriptCommand::Kind;

// A scenario with a dump after every command that moves the game on, so that two runs are
// compared frame by frame, not only at the scenario's own checks.
std::vector<ScriptCommand> WithDumps(const std::vector<ScriptCommand>& script) {
    std::vector<ScriptCommand> out;
    for (const ScriptCommand& c : script) {
        out.push_back(c);
        switch (c.kind) {
            case Kind::Wait:
            case Kind::Frames:
            case Kind::Tap:
            case Kind::Drag:
            case Kind::Press:
            case Kind::Move:
            case Kind::Release:
            case Kind::Reload: {
                ScriptCommand dump;
                dump.kind = Kind::Dump;
                dump.line = c.line;
                out.push_back(dump);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

struct Campaign {
    int rc = -1;
    std::string dumps;
    std::string errors;
};

// One campaign as `toyfront script` plays it, on a fresh save at `save`. The content is loaded
// by the thread that plays it: its templates belong to that thread. With `start`, the game
// begins once every player has loaded, so that the runs overlap.
Campaign Play(const std::vector<ScriptCommand>& script, const fs::path& save,
              std::latch* start = nullptr) {
    Campaign c;
    fs::remove(save);
    auto content = content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data");
    if (start) {
        start->arrive_and_wait();
    }
    if (!content) {
        c.errors = content.ErrorMessage();
        return c;
    }
    std::ostringstream out;
    std::ostringstream err;
    {
        app::GameSession::Settings settings;
        settings.prefsPath = save.string();
        app::ScriptSession run(*content, settings, out, err);
        c.rc = run.Run(script, false);
    }
    c.dumps = out.str();
    c.errors = err.str();
    return c;
}

// Where two runs' dumps first part ("" when they are the same), short enough to read.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream la(a);
    std::istringstream lb(b);
    std::string x;
    std::string y;
    for (int dump = 1;; ++dump) {
        const bool moreA = static_cast<bool>(std::getline(la, x));
        const bool moreB = static_cast<bool>(std::getline(lb, y));
        if (!moreA && !moreB) {
            return "";
        }
        if (moreA != moreB) {
            return "dump " + std::to_string(dump) + " is missing from one run";
        }
        if (x != y) {
            size_t at = 0;
            while (at < x.size() && at < y.size() && x[at] == y[at]) {
                ++at;
            }
            const size_t from = at < 80 ? 0 : at - 80;
            return "dump " + std::to_string(dump) + " differs at character " + std::to_string(at) +
                   ":\n  " + x.substr(from, 160) + "\n  " + y.substr(from, 160);
        }
    }
}

class TwoCampaigns : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("toyfront_campaigns_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path Save(const char* name) const { return m_dir / name; }

    fs::path m_dir;
};

// The same seeded campaign on two threads at once, each with its own save, gives exactly the
// dumps it gives when the two run one after the other: two worlds share no state.
TEST_F(TwoCampaigns, OnTwoThreadsMatchOneAfterTheOther) {
    for (const char* name : {"first_level", "reward_multiplied"}) {
        SCOPED_TRACE(name);
        auto parsed = app::ScriptParser::ParseFile(std::string(TOYFRONT_SOURCE_DIR) +
                                                   "/tests/scenarios/" + name + ".script");
        ASSERT_TRUE(parsed) << parsed.ErrorMessage();
        const std::vector<ScriptCommand> script = WithDumps(*parsed);

        const Campaign first = Play(script, Save("first.db"));
        const Campaign second = Play(script, Save("second.db"));
        ASSERT_EQ(first.rc, app::ScriptRunner::Done) << first.errors;
        ASSERT_EQ(second.rc, app::ScriptRunner::Done) << second.errors;
        ASSERT_FALSE(first.dumps.empty());
        ASSERT_EQ(FirstDifference(first.dumps, second.dumps), "")
            << "one after the other, the runs repeat";

        Campaign a;
        Campaign b;
        std::latch start(2);
        std::thread ta([&] { a = Play(script, Save("a.db"), &start); });
        std::thread tb([&] { b = Play(script, Save("b.db"), &start); });
        ta.join();
        tb.join();
        EXPECT_EQ(a.rc, app::ScriptRunner::Done) << a.errors;
        EXPECT_EQ(b.rc, app::ScriptRunner::Done) << b.errors;
        EXPECT_EQ(FirstDifference(a.dumps, first.dumps), "");
        EXPECT_EQ(FirstDifference(b.dumps, first.dumps), "");
    }
}

}  // namespace
