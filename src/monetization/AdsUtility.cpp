/*
 * Puts a timed loading overlay in front of ad requests. Each Show method checks availability once,
 * wraps the service call in a closure and hands it to StartLoading, whose routine runs the closure
 * when the countdown ends. The first component created becomes Instance and its object outlives
 * scene loads. Countdowns may overlap, so a shared counter decides when the overlay is hidden.
 */
#include "monetization/AdsUtility.h"

#include <algorithm>

#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/AdService.h"

namespace monetization {

void AdsUtility::OnCreate() {
    if (Instance && Instance.Get() != this) {
        // Only this component goes; its object stays.
        engine::World::Current().Destroy(this);
        return;
    }
    Instance = this;
    engine::World::Current().DontDestroyOnLoad(GetSceneObject());
}

bool AdsUtility::CanShowInterstitial() {
    platform::AdService& ads = platform::AdService::Current();
    if (ads.AdsRemoved()) {
        return false;
    }
    return ads.IsInterstitialReady();
}

void AdsUtility::ShowInterstitial(std::string placementName) {
    if (!CanShowInterstitial()) {
        return;
    }
    StartLoading(
        [placementName] { platform::AdService::Current().ShowInterstitial(placementName); });
}

// When no ad can be shown this returns without calling OnReward, so callers cannot rely on the
// callback.
void AdsUtility::ShowInterstitial(std::function<void()> OnReward, std::string placementName) {
    if (!CanShowInterstitial()) {
        return;
    }
    StartLoading([OnReward, placementName] {
        platform::AdService::Current().ShowInterstitial(OnReward, placementName);
    });
}

void AdsUtility::ShowInterstitial_Static(std::string placementName) {
    if (!CanShowInterstitial()) {
        return;
    }
    StartLoading(
        [placementName] { platform::AdService::Current().ShowStaticInterstitial(placementName); });
}

// Unlike the interstitials, this does not ask AdsRemoved: rewarded ads stay available to players
// who removed ads.
void AdsUtility::ShowRewarded(std::function<void()> OnReward, std::string placementName) {
    if (!platform::AdService::Current().IsRewardedReady()) {
        return;
    }
    StartLoading([OnReward, placementName] {
        platform::AdService::Current().ShowRewarded(OnReward, placementName);
    });
}

// The closure is handed over by value because it runs after the caller has returned.
void AdsUtility::StartLoading(std::function<void()> adFunction) {
    StartRoutine(AdLoading(adLoadingDuration, std::move(adFunction)));
}

void AdsUtility::SetOverlay(bool shown) {
    engine::Image* bar = loadingAdFillBar.Get();
    if (!bar) {
        return;
    }
    // Toggles the bar's parent, not the bar. Without a bar or a parent nothing is shown, but the
    // countdown still runs.
    if (engine::SceneObject* overlay = bar->GetSceneObject().Parent()) {
        overlay->SetActive(shown);
    }
}

engine::Routine AdsUtility::AdLoading(float delay, std::function<void()> AdFunction) {
    bool shown = false;
    float elapsed = 0;
    ++m_runningCountdowns;
    SetOverlay(true);
    if (delay <= 0) {
        // Nothing to count down: the loop below would never run and the ad never be asked for.
        AdFunction();
    }
    while (delay > 0) {
        float dt = engine::Time::DeltaTime();
        elapsed += dt;
        delay -= dt;
        if (engine::Image* bar = loadingAdFillBar.Get()) {
            bar->fillAmount = std::clamp(elapsed, 0.0f, 1.0f);
        }
        // With a delay of 1 and frames of 0.25 s, the fourth pass brings the delay to 0 and asks
        // for the ad; the overlay stays for one more wait.
        if (delay <= 0 && !shown) {
            AdFunction();
            shown = true;
        }
        // Real time, so a paused game still lets the overlay's frames pass.
        co_await engine::RealSeconds(dt);
    }
    // Overlapping requests share the one overlay: it goes when the last countdown ends.
    if (--m_runningCountdowns > 0) {
        co_return;
    }
    if (engine::Image* bar = loadingAdFillBar.Get()) {
        bar->fillAmount = 0;
    }
    SetOverlay(false);
}

// Without the reset, stopped countdowns would stay counted and later ones would never bring the
// counter to 0 to hide the overlay.
void AdsUtility::OnDisable() {
    // Deactivation stops the countdowns without letting them finish.
    m_runningCountdowns = 0;
}

}  // namespace monetization
