#include <gtest/gtest.h>

#include <string>

#include "../../support/ShippedData.h"
#include "app/sim/LevelStats.h"
#include "app/sim/Simulator.h"
#include "content/GameContent.h"

namespace {

// The shipped levels stay winnable: a greedy player, who never watches an ad, wins every
// level within five attempts on a few seeds, the levels past the end of the list (drawn among
// the last five) included. A data change that walls a level off fails here.
TEST(LevelCurve, GreedyWinsEveryLevelWithinFiveAttempts) {
    constexpr int LastLevel = 33;
    sim::Simulator::Plan plan;
    plan.bots = {"greedy"};
    plan.runs = 3;
    plan.seed = 1;
    plan.lastLevel = LastLevel;
    plan.threads = 3;
    auto results = sim::Simulator::Run(
        plan, [] { return content::GameContent::Load(testsupport::ShippedDataDir()); });
    ASSERT_TRUE(results) << results.ErrorMessage();
    for (const sim::LevelStats& row :
         sim::LevelStats::Of("greedy", results->byBot[0], 1, LastLevel)) {
        EXPECT_EQ(row.wonWithin5, plan.runs)
            << "level " << row.level << ": " << row.wonWithin5 << " of " << plan.runs
            << " campaigns won it within five attempts (" << row.reached << " reached it, at most "
            << row.attemptsMax << " attempts)";
    }
    for (const sim::CampaignResult& c : results->byBot[0]) {
        EXPECT_EQ(c.end, sim::CampaignResult::End::Finished)
            << sim::CampaignResult::EndName(c.end) << " after level " << c.lastWon;
    }
}

}  // namespace
