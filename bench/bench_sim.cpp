#include <benchmark/benchmark.h>

#include <memory>

#include "app/sim/Campaign.h"
#include "app/sim/GreedyBot.h"
#include "app/sim/Simulator.h"
#include "content/GameContent.h"

namespace {

// One greedy campaign of levels 1-30 from a fresh install, as `toyfront sim` plays each of
// its runs on one core. The content is loaded once, as a worker thread does for its runs.
void BM_GreedyCampaign30Levels(benchmark::State& state) {
    auto content = content::GameContent::Load(TOYFRONT_DATA_DIR);
    if (!content) {
        state.SkipWithError(content.ErrorMessage().c_str());
        return;
    }
    std::shared_ptr<const content::GameContent> shared = *content;
    int index = 0;
    long long frames = 0;
    for (auto _ : state) {
        sim::GreedyBot bot;
        const sim::CampaignResult result =
            sim::Campaign::Play(shared, bot, sim::Simulator::CampaignSeed(1, index), 30, index);
        frames += result.frames;
        benchmark::DoNotOptimize(result.battles.data());
        ++index;
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GreedyCampaign30Levels)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
