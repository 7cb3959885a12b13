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
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorMessage().find("--trace"), std::string::npos);
}

}  // namespace
