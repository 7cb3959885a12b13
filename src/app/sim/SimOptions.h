#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Result.h"

namespace sim {

// What `toyfront sim` was asked for.
struct SimOptions {
    int firstLevel = 1;
    int lastLevel = 30;
    int runs = 100;
    uint64_t seed = 1;
    std::vector<std::string> bots = {"greedy"};
    int jobs = 0;  // 0: every core
    std::string outDir = "sim-out";
    std::string dataDir;  // empty: where the game finds its data

    // The arguments after `sim`; an error message is one line without the program name.
    static engine::Result<SimOptions> Parse(const std::vector<std::string>& args);
    // The number of threads `jobs` asks for on this machine.
    int Threads() const;
};

}  // namespace sim
