#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AdRequest.h"
#include "platform/AdService.h"
#include "platform/RewardedOutcome.h"

namespace platform {

// An ad service for headless runs: a script decides which ads are ready and how rewarded ads
// end, and every request is recorded for the host to read.
//
// An ad that is shown closes at the next Update(), as a real one closes some frames after the
// request returned; its completion or reward runs then. Interstitials and banners stay hidden
// while ads are removed; rewarded ads do not, the player asks for those.
class ScriptedAdService : public AdService {
public:
    static constexpr float DefaultDeviceMemoryGb = 4.0f;
    static constexpr double DefaultAppOpenDelaySeconds = 30.0;

    // Script.
    void SetInterstitialReady(bool ready) { m_interstitialReady = ready; }
    // Decided when the ad is requested: changing it later does not change an ad on screen.
    void SetRewardedOutcome(RewardedOutcome outcome) { m_rewardedOutcome = outcome; }
    void SetDeviceMemoryGb(float gigabytes) { m_deviceMemoryGb = gigabytes; }
    void SetRemoteSettings(const RemoteAdSettings& settings) { m_remoteSettings = settings; }
    void SetPrivacyPolicyUrl(std::string url) { m_privacyPolicyUrl = std::move(url); }
    void SetAppOpenDelay(double seconds) { m_appOpenDelaySeconds = seconds; }

    // AdService.
    bool IsInterstitialReady() override { return m_interstitialReady; }
    bool IsRewardedReady() override { return m_rewardedOutcome != RewardedOutcome::Unavailable; }
    float DeviceMemoryGb() override { return m_deviceMemoryGb; }
    RemoteAdSettings RemoteSettings() override { return m_remoteSettings; }
    void ShowInterstitial(std::string placement) override;
    void ShowInterstitial(std::function<void()> onComplete, std::string placement) override;
    void ShowStaticInterstitial(std::string placement) override;
    void ShowRewarded(std::function<void()> onReward, std::string placement) override;
    void ShowBanner() override;
    void HideBanner() override;
    void PostponeAppOpen() override;
    void OpenPrivacyPolicy() override;
    // Closes the ads shown since the last call, in the order they were requested. Ads
    // requested from inside a completion close at the following call.
    void Update() override;

    // What the host reads.
    const std::vector<AdRequest>& Requests() const { return m_requests; }
    void ClearRequests() { m_requests.clear(); }
    bool BannerVisible() const { return m_bannerVisible; }
    // Real time (the world clock's unscaled time) before which no app-open ad may appear.
    double AppOpenBlockedUntil() const { return m_appOpenBlockedUntil; }
    // Ads on screen waiting for the next Update().
    size_t OpenAdCount() const { return m_closing.size(); }

private:
    void Record(const char* kind, std::string placement, bool shown);

    bool m_interstitialReady = true;
    RewardedOutcome m_rewardedOutcome = RewardedOutcome::Earn;
    float m_deviceMemoryGb = DefaultDeviceMemoryGb;
    RemoteAdSettings m_remoteSettings;
    std::string m_privacyPolicyUrl;
    double m_appOpenDelaySeconds = DefaultAppOpenDelaySeconds;
    double m_appOpenBlockedUntil = 0;
    bool m_bannerVisible = false;

    std::vector<AdRequest> m_requests;
    // What runs when each open ad closes; empty for ads that grant nothing.
    std::vector<std::function<void()>> m_closing;
};

}  // namespace platform
