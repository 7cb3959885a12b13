#pragma once

#include <string>
#include <vector>

namespace sim {

// `toyfront sim …`: plays the campaigns, writes the report and prints a table per bot;
// returns the process exit code (0 done, 1 broken data or an unwritable folder, 2 bad
// arguments).
int RunSim(const std::vector<std::string>& args);

}  // namespace sim
