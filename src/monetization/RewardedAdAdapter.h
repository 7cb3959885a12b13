#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Event.h"

namespace monetization {

// Lets a button play a rewarded ad: once the player has earned the reward, the actions bound
// to OnRewardComplete run. It asks the ad service directly (no availability gate, no loading
// overlay); when no ad can be shown nothing happens.
class RewardedAdAdapter : public engine::Cloneable<RewardedAdAdapter> {
public:
    std::string PlacementName;
    // May have no listeners: the ad still plays, and earning it does nothing.
    engine::Event<> OnRewardComplete;

    // Asks for the ad; bound to the button on the adapter's own object when it is created.
    void CallRewardedAd();

    void OnCreate() override;
};

}  // namespace monetization
