#include "app/sim/LevelStats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::BattleRecord;
using sim::CampaignResult;
using sim::LevelStats;

BattleRecord Battle(int level, bool won, long long coinsBefore = 0, long long earnings = 0) {
    BattleRecord b;
    b.bot = "greedy";
    b.level = level;
    b.won = won;
    b.coinsBefore = coinsBefore;
    b.coinsAfter = coinsBefore + earnings;
    b.earnings = won ? earnings : 0;
    b.battleSeconds = 10;
    return b;
}

// A campaign that loses `losses` times at `level` before winning it (or stops there).
CampaignResult Campaign(int level, int losses, bool winsInTheEnd) {
    CampaignResult c;
    for (int l = 1; l < level; ++l) {
        c.battles.push_back(Battle(l, true, 1000, 500));
    }
    for (int i = 0; i < losses; ++i) {
        c.battles.push_back(Battle(level, false, i == 0 ? 2000 : 100));
    }
    if (winsInTheEnd) {
        c.battles.push_back(Battle(level, true, 100, 900));
    } else {
        c.end = CampaignResult::End::Stuck;
    }
    return c;
}

TEST(LevelStats, AttemptsFirstTriesAndTheWithinFiveShare) {
    // Ten campaigns at level 2: seven win at once, one after two losses, one after five (six
    // attempts), one never.
    std::vector<CampaignResult> campaigns;
    for (int i = 0; i < 7; ++i) {
        campaigns.push_back(Campaign(2, 0, true));
    }
    campaigns.push_back(Campaign(2, 2, true));
    campaigns.push_back(Campaign(2, 5, true));
    campaigns.push_back(Campaign(2, 7, false));

    const auto rows = LevelStats::Of("greedy", campaigns, 1, 3);
    ASSERT_EQ(rows.size(), 3u);
    const LevelStats& level2 = rows[1];
    EXPECT_EQ(level2.level, 2);
    EXPECT_EQ(level2.reached, 10);
    EXPECT_EQ(level2.won, 9);
    EXPECT_EQ(level2.wonWithin5, 8) << "six attempts is one too many; never is not within";
    EXPECT_DOUBLE_EQ(level2.Within5Rate(), 0.8);
    EXPECT_DOUBLE_EQ(level2.firstTryWinRate, 0.7);
    EXPECT_DOUBLE_EQ(level2.attemptsMean, (7 + 3 + 6 + 7) / 10.0);
    // Sorted attempts 1 x7, 3, 6, 7: the 9th of ten (nearest rank) is 6.
    EXPECT_EQ(level2.attemptsP90, 6);
    EXPECT_EQ(level2.attemptsMax, 7);
    // Coins as the level first opened, and what the won level paid (the lost one pays none).
    EXPECT_DOUBLE_EQ(level2.coinsBefore, 2000 * 0.3 + 100 * 0.7);
    EXPECT_DOUBLE_EQ(level2.earnings, 900);

    EXPECT_EQ(rows[0].reached, 10);
    EXPECT_DOUBLE_EQ(rows[0].firstTryWinRate, 1.0);
    // Nobody reached level 3: a row of zeros, not a division by zero.
    EXPECT_EQ(rows[2].reached, 0);
    EXPECT_DOUBLE_EQ(rows[2].attemptsMean, 0);
    EXPECT_DOUBLE_EQ(rows[2].Within5Rate(), 0);
}

TEST(LevelStats, OneCampaignGivesItsOwnFigures) {
    const auto rows = LevelStats::Of("greedy", {Campaign(1, 3, true)}, 1, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].attemptsP90, 4);
    EXPECT_EQ(rows[0].attemptsMax, 4);
    EXPECT_DOUBLE_EQ(rows[0].firstTryWinRate, 0);
    EXPECT_DOUBLE_EQ(rows[0].coinsAfter, 1000) << "the last attempt's coins";
}

}  // namespace
