/*
 * Formats level statistics and battle records as CSV text. Both tables append their fields in the
 * order of a header string written by hand, so a column must be added, moved or removed in both
 * places. Text is not quoted, so a bot name must not contain a comma, a quote or a line break.
 */
#include "app/sim/CsvWriter.h"

#include <cmath>
#include <cstdio>

namespace sim {

// Rounds before printing, with halves going away from zero: 2.5 with 0 decimals gives "3".
std::string CsvWriter::Number(double value, int decimals) {
    char text[64];
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    // Rounding -0.0004 to 3 decimals gives -0.0, which equals 0 and would print its sign;
    // assigning 0 drops it.
    if (rounded == 0) {
        rounded = 0;  // no "-0.000"
    }
    std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
    return text;
}

// Averages go through Number; counts are printed as whole numbers.
std::string CsvWriter::Levels(const std::vector<LevelStats>& rows) {
    std::string out =
        "bot,level,attempts_mean,attempts_p90,attempts_max,first_try_win_rate,battle_seconds,"
        "coins_before,coins_after,earnings,player_strength,enemy_strength,boss,reached,"
        "won_within_5_rate\n";
    for (const LevelStats& r : rows) {
        out += r.bot + "," + std::to_string(r.level) + "," + Number(r.attemptsMean, 3) + "," +
               std::to_string(r.attemptsP90) + "," + std::to_string(r.attemptsMax) + "," +
               Number(r.firstTryWinRate, 3) + "," + Number(r.battleSeconds, 2) + "," +
               Number(r.coinsBefore, 0) + "," + Number(r.coinsAfter, 0) + "," +
               Number(r.earnings, 0) + "," + Number(r.playerStrength, 2) + "," +
               Number(r.enemyStrength, 2) + "," + (r.boss ? "1" : "0") + "," +
               std::to_string(r.reached) + "," + Number(r.Within5Rate(), 3) + "\n";
    }
    return out;
}

// Rows keep the order of the input. Only the duration is fractional, so only it needs Number.
std::string CsvWriter::Runs(const std::vector<BattleRecord>& battles) {
    std::string out =
        "bot,campaign,level,level_record,boss,attempt,won,battle_seconds,coins_before,"
        "coins_after,collected,earnings,player_strength,enemy_strength\n";
    for (const BattleRecord& b : battles) {
        out += b.bot + "," + std::to_string(b.campaign) + "," + std::to_string(b.level) + "," +
               std::to_string(b.levelRecord) + "," + (b.boss ? "1" : "0") + "," +
               std::to_string(b.attempt) + "," + (b.won ? "1" : "0") + "," +
               Number(b.battleSeconds, 3) + "," + std::to_string(b.coinsBefore) + "," +
               std::to_string(b.coinsAfter) + "," + std::to_string(b.collected) + "," +
               std::to_string(b.earnings) + "," + std::to_string(b.playerStrength) + "," +
               std::to_string(b.enemyStrength) + "\n";
    }
    return out;
}

}  // namespace sim
