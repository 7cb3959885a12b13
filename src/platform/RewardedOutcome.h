#pragma once

namespace platform {

// How a scripted rewarded ad ends.
enum class RewardedOutcome {
    Earn,         // shown and watched to the end: the reward is granted
    Skip,         // shown but closed early: no reward
    Unavailable,  // no ad to show
};

}  // namespace platform
