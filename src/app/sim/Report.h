#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim/LevelStats.h"
#include "app/sim/SimOptions.h"
#include "app/sim/Simulator.h"
#include "engine/Result.h"

namespace sim {

// The simulator's output folder: levels.csv, runs.csv, summary.json and the plots
// (first-try win rate, coins, earnings and attempts by level, one line per bot).
class Report {
public:
    Report(const SimOptions& options, const Simulator::Results& results);

    // Writes every file into options.outDir, creating it; the error names the file.
    engine::Status Write() const;

    const std::vector<LevelStats>& Levels() const { return m_levels; }
    nlohmann::json Summary() const;
    // A table per bot for a terminal: level, first-try win rate, attempts, coins.
    std::string Table() const;

private:
    std::vector<LevelStats> RowsOf(const std::string& bot) const;

    const SimOptions& m_options;
    const Simulator::Results& m_results;
    std::vector<LevelStats> m_levels;  // bot by bot, level by level
};

}  // namespace sim
