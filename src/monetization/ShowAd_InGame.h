#pragma once

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace monetization {

// An in-game interstitial announced by a countdown: every `delay` seconds, once an
// interstitial is ready, a panel counts the last CountBefore seconds down and the ad is shown.
//
// It runs while its object is active: when enabled it starts adAfter with the period of the
// remote ad settings (InGameAdPeriod; 0 starts nothing). Players who removed ads get neither
// the countdown nor the ad.
class ShowAd_InGame : public engine::Cloneable<ShowAd_InGame> {
public:
    // The countdown panel; shown only while the countdown runs.
    engine::Ref<engine::SceneObject> adTimer;
    // Shows the whole seconds left.
    engine::Ref<engine::Text> Timer;
    int32_t CountBefore = 10;
    std::string placementName = "InGame";
    // Raised just before the ad, so that no unit is left held while the ad covers the screen;
    // the scene builder binds the army controller's DropObj here.
    engine::Event<> OnDropObj;

    // The countdown loop, with its period in seconds; it runs until its object goes.
    engine::Routine adAfter(float delay);

    void OnEnable() override;
    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("adTimer", &ShowAd_InGame::adTimer),
                          engine::MakeField("Timer", &ShowAd_InGame::Timer),
                          engine::MakeField("CountBefore", &ShowAd_InGame::CountBefore, 1, 3600),
                          engine::MakeField("placementName", &ShowAd_InGame::placementName)};
    }
};

}  // namespace monetization
