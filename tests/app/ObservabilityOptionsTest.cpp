/*
 * Checks how ParseOptions treats the profiling and recording flags, both by the fields it fills on
 * success and by the flag its error text names on refusal. Each command line is parsed on its own,
 * so no state passes between cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"

namespace {

using app::Options;
using app::ParseOptions;

// The profiling options belong to both hosts.
TEST(ObservabilityOptions, StatsAndTraceInBothHosts) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--stats", "--trace", "t.json"},
          std::vector<std::string>{"script", "s.script", "--stats", "--trace", "t.json"}}) {
        auto r = ParseOptions(args);
        ASSERT_TRUE(r) << r.ErrorMessage();
        EXPECT_TRUE(r->stats);
        EXPECT_EQ(r->tracePath, "t.json");
    }
    EXPECT_FALSE(ParseOptions({})->stats);
    auto missing = ParseOptions({"--trace"});
    // --trace takes a value, so as the last word it has to be refused.
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorMessage().find("--trace"), std::string::npos);
}

// A recording is of the player's game: a script's play is already a script.
TEST(ObservabilityOptions, RecordBelongsToThePlayersWindowGame) {
    auto r = ParseOptions({"--record", "play.script", "--seed", "3"});
    ASSERT_TRUE(r) << r.ErrorMessage();
    EXPECT_EQ(r->recordPath, "play.script");
    // Three ways to be refused: the script mode, a window game already driven by --script, and the
    // flag with its path left off.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"script", "s.script", "--record", "p.script"},
          std::vector<std::string>{"--script", "s.script", "--screenshot", "x.png", "--record",
                                   "p.script"},
          std::vector<std::string>{"--record"}}) {
        auto bad = ParseOptions(args);
        ASSERT_FALSE(bad) << args.back();
        EXPECT_NE(bad.ErrorMessage().find("--record"), std::string::npos) << bad.ErrorMessage();
    }
}

}  // namespace
