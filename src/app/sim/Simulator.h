#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/sim/CampaignResult.h"
#include "engine/Result.h"

namespace content {
class GameContent;
}

namespace sim {

// Plays many independent campaigns side by side, one world per thread, and hands back their
// results in campaign order, so that what they show does not depend on how many threads ran
// them or which finished first.
class Simulator {
public:
    struct Plan {
        std::vector<std::string> bots;
        int runs = 1;
        uint64_t seed = 1;
        int lastLevel = 30;
        int threads = 1;
    };
    // Loads the game's content for one thread: a world's templates belong to its thread.
    using ContentLoader = std::function<engine::Result<std::shared_ptr<content::GameContent>>()>;
    // Called now and then on the calling thread with the campaigns done and in all.
    using Progress = std::function<void(int done, int total)>;

    // results[b][i] is the i-th campaign of bots[b]. The i-th campaign of every bot plays with
    // the same seed, so bots are compared on the same draws.
    struct Results {
        std::vector<std::vector<CampaignResult>> byBot;
    };

    static engine::Result<Results> Run(const Plan& plan, const ContentLoader& load,
                                       const Progress& progress = nullptr);

    // The seed of the i-th campaign of a run seeded with `seed`.
    static uint64_t CampaignSeed(uint64_t seed, int index);
};

}  // namespace sim
