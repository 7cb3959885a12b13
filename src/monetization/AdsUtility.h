#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/WorldRef.h"
#include "engine/ui/Image.h"

namespace monetization {

// The game's ad placements: every interstitial or rewarded request is gated on availability
// and runs a short loading overlay with a fill bar before the ad is asked for.
class AdsUtility : public engine::Cloneable<AdsUtility> {
public:
    static inline engine::WorldRef<AdsUtility> Instance;

    // Its parent object is the loading overlay.
    engine::Ref<engine::Image> loadingAdFillBar;
    float adLoadingDuration = 1.0f;

    bool CanShowInterstitial();
    void ShowInterstitial(std::string placementName);
    void ShowInterstitial(std::function<void()> OnReward, std::string placementName);
    void ShowInterstitial_Static(std::string placementName);
    void ShowRewarded(std::function<void()> OnReward, std::string placementName);

    void OnCreate() override;
    void OnDisable() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("loadingAdFillBar", &AdsUtility::loadingAdFillBar),
                          engine::MakeField("adLoadingDuration", &AdsUtility::adLoadingDuration)};
    }

private:
    engine::Routine AdLoading(float delay, std::function<void()> AdFunction);
    void SetOverlay(bool shown);
    void StartLoading(std::function<void()> adFunction);

    int m_runningCountdowns = 0;
};

}  // namespace monetization
