#include "app/sim/Simulator.h"

#include <gtest/gtest.h>

#include <string>

#include "app/sim/CsvWriter.h"
#include "app/sim/LevelStats.h"
#include "content/GameContent.h"

namespace {

using sim::Simulator;

Simulator::ContentLoader ShippedData() {
    return [] { return content::GameContent::Load(TOYFRONT_SOURCE_DIR "/data"); };
}

// Everything a run writes about its battles, bot by bot.
std::string Tables(const Simulator::Results& results, const std::vector<std::string>& bots,
                   int lastLevel) {
    std::string out;
    for (size_t b = 0; b < bots.size(); ++b) {
        std::vector<sim::BattleRecord> battles;
        for (const sim::CampaignResult& c : results.byBot[b]) {
            battles.insert(battles.end(), c.battles.begin(), c.battles.end());
            out += std::string(sim::CampaignResult::EndName(c.end)) + " " +
                   std::to_string(c.frames) + "\n";
        }
        out += sim::CsvWriter::Runs(battles);
        out += sim::CsvWriter::Levels(sim::LevelStats::Of(bots[b], results.byBot[b], 1, lastLevel));
    }
    return out;
}

// Campaigns on several threads at once give, campaign by campaign, what they give one after
// the other: each world has its own state, and results are kept by campaign, not by finish.
TEST(Simulator, TheResultsDoNotDependOnTheThreads) {
    Simulator::Plan plan;
    plan.bots = {"greedy", "ads"};
    plan.runs = 2;
    plan.seed = 5;
    plan.lastLevel = 2;
    plan.threads = 1;
    auto alone = Simulator::Run(plan, ShippedData());
    ASSERT_TRUE(alone) << alone.ErrorMessage();
    plan.threads = 3;
    auto together = Simulator::Run(plan, ShippedData());
    ASSERT_TRUE(together) << together.ErrorMessage();

    const std::string expected = Tables(*alone, plan.bots, plan.lastLevel);
    EXPECT_EQ(Tables(*together, plan.bots, plan.lastLevel), expected);
    // And they played: each campaign won both levels, starting with 50 000 coins.
    for (const auto& campaigns : alone->byBot) {
        for (const sim::CampaignResult& c : campaigns) {
            EXPECT_EQ(c.end, sim::CampaignResult::End::Finished);
            EXPECT_EQ(c.lastWon, 2);
            ASSERT_FALSE(c.battles.empty());
            EXPECT_EQ(c.battles.front().coinsBefore, 50000);
        }
    }
    // The ads bot watched the multiplier: its first level paid more than the plain reward.
    EXPECT_GT(alone->byBot[1][0].battles.front().earnings,
              alone->byBot[1][0].battles.front().collected);
    EXPECT_EQ(alone->byBot[0][0].battles.front().earnings,
              alone->byBot[0][0].battles.front().collected);
}

TEST(Simulator, DataThatDoesNotLoadIsAnErrorNotAnEmptyReport) {
    Simulator::Plan plan;
    plan.bots = {"greedy"};
    plan.runs = 3;
    plan.threads = 2;
    auto results = Simulator::Run(
        plan, [] { return content::GameContent::Load(TOYFRONT_SOURCE_DIR "/no-such-data"); });
    ASSERT_FALSE(results);
    EXPECT_NE(results.ErrorMessage().find(".json"), std::string::npos) << results.ErrorMessage();
}

TEST(Simulator, NeighbouringCampaignsGetUnrelatedSeeds) {
    EXPECT_NE(Simulator::CampaignSeed(1, 0), Simulator::CampaignSeed(1, 1));
    EXPECT_NE(Simulator::CampaignSeed(1, 1), Simulator::CampaignSeed(2, 0));
    EXPECT_EQ(Simulator::CampaignSeed(9, 4), Simulator::CampaignSeed(9, 4));
}

}  // namespace
