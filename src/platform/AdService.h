#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/RemoteAdSettings.h"

namespace platform {

// What the game asks of an ad network. The host installs one in its world with SetCurrent
// (each world has its own); until it does, Current() is a built-in service that never shows
// anything, so game code needs no checks.
class AdService {
public:
    AdService() = default;
    // Uninstalls itself if it is the current world's service.
    virtual ~AdService();
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    static AdService& Current();
    // nullptr restores the built-in service. The caller keeps ownership.
    static void SetCurrent(AdService* service);

    virtual bool IsInterstitialReady() = 0;
    virtual bool IsRewardedReady() = 0;
    // The player bought ad removal: preference "RemoveAds" is 1. False without a world.
    virtual bool AdsRemoved();
    // The player accepted the privacy policy: preference "PrivacyPolicy" is 1.
    virtual bool PolicyAccepted();
    // The levels the player has completed: preference "VisibleLevelId"; 0 without a world.
    // Networks hold interstitials back from new players by it.
    virtual int CompletedLevels();
    virtual float DeviceMemoryGb() = 0;
    virtual RemoteAdSettings RemoteSettings() = 0;

    virtual void ShowInterstitial(std::string placement) = 0;
    // onComplete (may be empty) runs once when the ad closes, or at once if none is shown, so
    // the game's flow never waits on a missing ad.
    virtual void ShowInterstitial(std::function<void()> onComplete, std::string placement) = 0;
    virtual void ShowStaticInterstitial(std::string placement) = 0;
    // onReward runs once, on the main thread, only if the player earned the reward. If no ad
    // can be shown it never runs and nothing is reported back.
    virtual void ShowRewarded(std::function<void()> onReward, std::string placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // Pushes the next app-open ad back by the configured delay.
    virtual void PostponeAppOpen() = 0;
    // Opens the configured privacy page through the URL opener (UrlOpener::Current()).
    virtual void OpenPrivacyPolicy() = 0;
    // Asks the player to accept the privacy policy; once they do (preference "PrivacyPolicy"
    // then is 1) onAccepted runs, on the main thread. A service without a prompt does nothing:
    // its hosts set the preference themselves.
    virtual void RequestPolicyConsent(std::function<void()> onAccepted) { (void)onAccepted; }

    // The host calls this once per frame on the main thread; services deliver completions
    // and rewards from here.
    virtual void Update() {}

    // Whether url may be handed to the system opener: only http and https pages.
    static bool IsWebUrl(std::string_view url);

protected:
    // Whether the current world's preference key equals 1; false without a world.
    static bool PreferenceIsOne(std::string_view key);
};

}  // namespace platform
