#include "monetization/RewardedAdAdapter.h"

#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "platform/AdService.h"

namespace monetization {

void RewardedAdAdapter::OnCreate() {
    engine::Button* button = GetSceneObject().GetComponent<engine::Button>();
    if (!button) {
        return;
    }
    button->onClick.AddListener([self = engine::Ref<RewardedAdAdapter>(this)] {
        if (RewardedAdAdapter* adapter = self.Get()) {
            adapter->CallRewardedAd();
        }
    });
}

void RewardedAdAdapter::CallRewardedAd() {
    // The actions are taken as they are now: a reward that arrives after this object is gone
    // (a scene load during the ad) is still granted.
    platform::AdService::Current().ShowRewarded(
        [onReward = OnRewardComplete]() mutable { onReward.Invoke(); }, PlacementName);
}

}  // namespace monetization
