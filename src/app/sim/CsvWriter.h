#pragma once

#include <string>
#include <vector>

#include "app/sim/BattleRecord.h"
#include "app/sim/LevelStats.h"

namespace sim {

// The simulator's tables as CSV text: a header line, then one line per row. Numbers are
// written with a fixed precision, so the same results give the same bytes.
class CsvWriter {
public:
    static std::string Levels(const std::vector<LevelStats>& rows);
    static std::string Runs(const std::vector<BattleRecord>& battles);
    // A number with `decimals` digits after the point, never "-0".
    static std::string Number(double value, int decimals);
};

}  // namespace sim
