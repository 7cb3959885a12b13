#pragma once

#include <string>

#include "platform/RemoteAdSettings.h"

namespace platform {

// How the local test-ad network behaves: when its ads are ready, how they are paced and how
// long they stay on screen. Read from the ads data file; the defaults are a phone's usual.
struct TestAdSettings {
    // Seconds from a request to load (at start, and after each ad shown) until the ad is ready.
    double interstitialLoadSeconds = 2.0;
    double rewardedLoadSeconds = 3.0;
    // Least real time from one interstitial to the next.
    double interstitialPacingSeconds = 60.0;
    // No interstitial until the player has completed this many levels.
    int interstitialFirstLevel = 3;
    // How long an interstitial's close button stays locked.
    double interstitialCloseSeconds = 3.0;
    // How long a rewarded ad must be watched to earn its reward.
    double rewardedSeconds = 5.0;
    // Height of the banner strip, in canvas units of the ad canvas.
    float bannerHeight = 150.0f;
    float deviceMemoryGb = 4.0f;
    RemoteAdSettings remote;
    // How far PostponeAppOpen pushes the next app-open ad back.
    double appOpenDelaySeconds = 30.0;
    // An https address; the network refuses any other.
    std::string privacyPolicyUrl;
};

}  // namespace platform
