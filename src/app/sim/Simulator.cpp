/*
 * Shares the campaigns out over a pool of threads that draw job numbers from one atomic counter,
 * each result going into a slot fixed by its job number. Meanwhile the calling thread sleeps on a
 * condition variable, wakes to report progress, and joins the workers once all have signed off.
 * The mutex guards the error text and the count of running workers; the result slots need no lock
 * because no two jobs share one.
 */
#include "app/sim/Simulator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/sim/Bot.h"
#include "app/sim/BotCatalogue.h"
#include "app/sim/Campaign.h"
#include "content/GameContent.h"

namespace sim {

// Depends only on the run's seed and the index, so a campaign gets the same seed on whichever
// thread it runs.
uint64_t Simulator::CampaignSeed(uint64_t seed, int index) {
    // splitmix64: neighbouring indices give unrelated seeds.
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL * (static_cast<uint64_t>(index) + 1);
    // The steps from here on can each be undone, so different indices under one run seed give
    // different results. The +1 above keeps seed 0 with index 0 from starting at zero, which these
    // steps would leave at zero.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

engine::Result<Simulator::Results> Simulator::Run(const Plan& plan, const ContentLoader& load,
                                                  const Progress& progress) {
    const int bots = static_cast<int>(plan.bots.size());
    const int total = bots * plan.runs;
    Results results;
    // Every slot exists before a thread starts, so nothing is moved or resized while the workers
    // write.
    results.byBot.assign(static_cast<size_t>(bots),
                         std::vector<CampaignResult>(static_cast<size_t>(plan.runs)));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    std::string error;
    int running = 0;

    auto work = [&] {
        auto content = load();
        if (!content) {
            std::lock_guard lock(mutex);
            // Only the first failure is kept; the others are likely to say the same.
            if (error.empty()) {
                error = content.ErrorMessage();
            }
            next = total;  // the others stop at their next campaign
        } else {
            std::shared_ptr<const content::GameContent> shared = *content;
            // The atomic increment hands each job to one worker. The counter may run past the
            // total, which simply ends the loops.
            for (int job = next++; job < total; job = next++) {
                // With 100 runs, job 205 is campaign 5 of bot 2. No jobs exist when runs is 0, so
                // this never divides by zero.
                const int b = job / plan.runs;
                const int i = job % plan.runs;
                // A new bot for each campaign, so nothing it remembers can carry over and make
                // results depend on job order.
                std::unique_ptr<Bot> bot = BotCatalogue::Make(plan.bots[static_cast<size_t>(b)]);
                results.byBot[static_cast<size_t>(b)][static_cast<size_t>(i)] =
                    Campaign::Play(shared, *bot, CampaignSeed(plan.seed, i), plan.lastLevel, i);
                ++done;
                finished.notify_all();
            }
        }
        // The lock taken for a load error has been released by now; std::mutex must not be locked
        // twice by one thread.
        std::lock_guard lock(mutex);
        --running;
        finished.notify_all();
    };

    // At most one thread per job, and still one when there are no jobs at all.
    const int threads = std::clamp(plan.threads, 1, std::max(total, 1));
    std::vector<std::thread> pool;
    // Set before the first thread starts, since a quick worker may count itself down while others
    // are still being created.
    running = threads;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back(work);
    }
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // Workers announce finished campaigns without holding the mutex, so a wake-up can be
            // missed; the timeout limits that delay to half a second.
            finished.wait_for(lock, std::chrono::milliseconds(500));
            if (progress) {
                const int now = done;
                // The callback runs unlocked, so slow output does not hold up workers that are
                // signing off.
                lock.unlock();
                progress(now, total);
                lock.lock();
            }
        }
    }
    // Joining comes before the unlocked read of `error` and before the locals used by the workers
    // go away.
    for (std::thread& t : pool) {
        t.join();
    }
    // One failed load fails the whole run, and results already played are dropped.
    if (!error.empty()) {
        return engine::Error{error};
    }
    return results;
}

}  // namespace sim
