#include "monetization/ShowAd_InGame.h"

#include <algorithm>
#include <functional>

#include "engine/SetActive.h"
#include "engine/Time.h"
#include "platform/AdService.h"

namespace monetization {

void ShowAd_InGame::OnEnable() {
    platform::AdService& ads = platform::AdService::Current();
    const int period = ads.RemoteSettings().InGameAdPeriod;
    // Enabled again without its object going inactive: the countdown that runs starts over.
    StopAllRoutines();
    if (period <= 0 || ads.AdsRemoved()) {
        return;
    }
    StartRoutine(adAfter(static_cast<float>(period)));
}

engine::Routine ShowAd_InGame::adAfter(float delay) {
    float t = 0;
    for (;;) {
        t = 0;
        engine::SetActive(adTimer, false);
        for (;;) {
            while (t < delay - static_cast<float>(CountBefore)) {
                t += engine::Time::DeltaTime();
                co_await engine::NextFrame();
            }
            platform::AdService& ads = platform::AdService::Current();
            if (ads.IsInterstitialReady() && !ads.AdsRemoved()) {
                break;
            }
            // A miss: the next check comes half a period on.
            t = delay / 2;
            engine::SetActive(adTimer, false);
            if (t >= delay - static_cast<float>(CountBefore)) {
                co_await engine::NextFrame();
            }
        }
        t = 0;
        engine::SetActive(adTimer, true);
        while (t < static_cast<float>(CountBefore)) {
            t += engine::Time::DeltaTime();
            // The last pass lands on CountBefore itself; the label stops at 1, not 0.
            if (engine::Text* label = Timer.Get()) {
                label->text = std::to_string(std::max(1, CountBefore - static_cast<int32_t>(t)));
            }
            co_await engine::NextFrame();
        }
        OnDropObj.Invoke();
        platform::AdService& ads = platform::AdService::Current();
        // Ads bought away during the countdown: the player sees none.
        if (!ads.AdsRemoved()) {
            ads.ShowInterstitial(std::function<void()>(), placementName);
        }
        engine::SetActive(adTimer, false);
    }
}

}  // namespace monetization
