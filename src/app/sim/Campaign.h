#pragma once

#include <cstdint>
#include <memory>

#include "app/sim/CampaignResult.h"

namespace content {
class GameContent;
}

namespace sim {

class Bot;

// Plays one campaign headless from a fresh install (a save in memory only) through level
// `lastLevel`, retrying a lost level, with a bot choosing every move. Frames are 1/60 s and
// the random source is seeded, so the same seed plays the same campaign. The world, its
// content and its log belong to the calling thread.
class Campaign {
public:
    // A level lost this many times in a row ends the campaign as stuck.
    static constexpr int MaxAttempts = 25;
    // An attempt (preparation, battle and result) longer than this in game time ends it as
    // stalled.
    static constexpr double MaxAttemptSeconds = 600;

    static CampaignResult Play(std::shared_ptr<const content::GameContent> content, Bot& bot,
                               uint64_t seed, int lastLevel, int campaignIndex);
};

}  // namespace sim
