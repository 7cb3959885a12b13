/*
 * Condenses the campaigns of one bot into one row per level. For each level it finds the
 * campaign's first and last battle there, adds their figures to running sums in the row, then
 * divides these by the number of campaigns that got there. The first battle supplies the state on
 * arrival, the last one the outcome.
 */
#include "app/sim/LevelStats.h"

#include <algorithm>

namespace sim {

std::vector<LevelStats> LevelStats::Of(const std::string& bot,
                                       const std::vector<CampaignResult>& campaigns, int first,
                                       int last) {
    std::vector<LevelStats> rows;
    for (int level = first; level <= last; ++level) {
        LevelStats row;
        row.bot = bot;
        row.level = level;
        std::vector<int> attempts;
        long battles = 0;
        int firstTryWins = 0;
        int earningsCount = 0;
        double battleSeconds = 0;
        for (const CampaignResult& c : campaigns) {
            const BattleRecord* firstBattle = nullptr;
            const BattleRecord* lastBattle = nullptr;
            int count = 0;
            for (const BattleRecord& b : c.battles) {
                if (b.level != level) {
                    continue;
                }
                // Battles are stored in the order played, so the first match is the first attempt
                // and the last match decides whether the level was won.
                firstBattle = firstBattle ? firstBattle : &b;
                lastBattle = &b;
                ++count;
                ++battles;
                battleSeconds += b.battleSeconds;
            }
            // A campaign with no battle at this level is left out of the averages instead of
            // counting as zero.
            if (!firstBattle) {
                continue;
            }
            ++row.reached;
            // Levels that were never won count too: one win at the first try and one run of 25
            // losses give a mean of 13.
            attempts.push_back(count);
            row.boss = row.boss || firstBattle->boss;
            firstTryWins += firstBattle->won ? 1 : 0;
            row.coinsBefore += static_cast<double>(firstBattle->coinsBefore);
            row.coinsAfter += static_cast<double>(lastBattle->coinsAfter);
            row.playerStrength += firstBattle->playerStrength;
            row.enemyStrength += firstBattle->enemyStrength;
            if (lastBattle->won) {
                ++row.won;
                row.wonWithin5 += count <= 5 ? 1 : 0;
                row.earnings += static_cast<double>(lastBattle->earnings);
                ++earningsCount;
            }
        }
        if (row.reached > 0) {
            const double n = row.reached;
            std::sort(attempts.begin(), attempts.end());
            long sum = 0;
            for (int a : attempts) {
                sum += a;
            }
            row.attemptsMean = static_cast<double>(sum) / n;
            // Nearest rank: the smallest value with at least 90 % of the campaigns at or below.
            const size_t rank = (attempts.size() * 9 + 9) / 10;
            // With 10 campaigns the rank is 99 / 10 = 9, so index 8 is read; with 1 it is 18 / 10
            // = 1, index 0.
            row.attemptsP90 = attempts[std::max<size_t>(rank, 1) - 1];
            row.attemptsMax = attempts.back();
            row.firstTryWinRate = firstTryWins / n;
            // Averaged over all battles, retries included, while the figures below are per
            // campaign.
            row.battleSeconds = battles > 0 ? battleSeconds / static_cast<double>(battles) : 0;
            row.coinsBefore /= n;
            row.coinsAfter /= n;
            row.playerStrength /= n;
            row.enemyStrength /= n;
            // Only campaigns that won the level are counted, so lost ones do not pull the reward
            // down.
            row.earnings = earningsCount > 0 ? row.earnings / earningsCount : 0;
        }
        // A level nobody reached still gets a row, so the table has no gaps.
        rows.push_back(row);
    }
    return rows;
}

}  // namespace sim
