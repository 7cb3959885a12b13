/*
 * Covers how the simulator's command line becomes a set of options. Parse takes the arguments as a
 * list and returns either the options or an error whose message names what was wrong. The tests go
 * from a full command line, through repeated and left-out options, to refusals.
 */
#include "app/sim/SimOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::SimOptions;

TEST(SimOptions, ReadsEveryOption) {
    auto o = SimOptions::Parse({"--levels", "3-12", "--runs", "7", "--seed", "42", "--bot",
                                "ads,greedy", "--jobs", "3", "--out", "report", "--data", "d"});
    ASSERT_TRUE(o) << o.ErrorMessage();
    EXPECT_EQ(o->firstLevel, 3);
    EXPECT_EQ(o->lastLevel, 12);
    EXPECT_EQ(o->runs, 7);
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->bots, (std::vector<std::string>{"ads", "greedy"}));
    EXPECT_EQ(o->Threads(), 3);
    EXPECT_EQ(o->outDir, "report");
    EXPECT_EQ(o->dataDir, "d");
}

TEST(SimOptions, BotsAddUpAcrossOptionsWithoutRepeats) {
    // "cautious" comes twice and is kept once, at its first place, so the order is that of first
    // mention.
    auto o = SimOptions::Parse({"--bot", "cautious", "--bot", "greedy,cautious"});
    ASSERT_TRUE(o) << o.ErrorMessage();
    EXPECT_EQ(o->bots, (std::vector<std::string>{"cautious", "greedy"}));
    auto single = SimOptions::Parse({"--levels", "7"});
    ASSERT_TRUE(single) << single.ErrorMessage();
    // A single number sets both ends of the range.
    EXPECT_EQ(single->firstLevel, 7);
    EXPECT_EQ(single->lastLevel, 7);
    // With no --bot given, greedy plays alone.
    EXPECT_EQ(single->bots, (std::vector<std::string>{"greedy"}));
}

TEST(SimOptions, RefusesWhatItCannotRun) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Ranges must rise and start at 1 or above. The trailing comma in "greedy," makes a second,
    // empty name, which is refused, not skipped.
    const std::vector<Case> cases = {
        {{"--levels", "5-2"}, "--levels"},
        {{"--levels", "0-3"}, "--levels"},
        {{"--levels", "1-"}, "--levels"},
        {{"--levels", "1-99999"}, "--levels"},
        {{"--runs", "0"}, "--runs"},
        {{"--runs", "-3"}, "--runs"},
        {{"--runs", "ten"}, "--runs"},
        {{"--jobs", "0"}, "--jobs"},
        {{"--seed", "-1"}, "--seed"},
        {{"--bot", "lucky"}, "no bot named 'lucky' (bots: greedy, ads, cautious)"},
        {{"--bot", "greedy,"}, "no bot named ''"},
        {{"--runs"}, "option --runs needs a value"},
        {{"--fast", "1"}, "unknown option '--fast'"},
        {{"extra"}, "unexpected argument 'extra'"},
    };
    for (const Case& c : cases) {
        auto o = SimOptions::Parse(c.args);
        ASSERT_FALSE(o) << c.args[0];
        EXPECT_NE(o.ErrorMessage().find(c.message), std::string::npos)
            << c.args[0] << ": " << o.ErrorMessage();
    }
}

}  // namespace
