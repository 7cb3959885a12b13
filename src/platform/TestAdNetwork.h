#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/AdRequest.h"
#include "platform/AdService.h"
#include "platform/TestAdCanvas.h"
#include "platform/TestAdSettings.h"

namespace engine {
class World;
}

namespace platform {

// The desktop's ad network: test ads that load, are paced and show on a canvas of their own,
// as a phone's network would, with nothing sent anywhere.
//
// Interstitials and rewarded ads become ready a load time after the network first serves a
// world, and load again after each one closes; interstitials also keep a least interval
// between two. A full-screen ad blocks the game's input and leaves its time alone (the game
// holds what must hold, as its reward panel does), and counts down in real time. An
// interstitial's close button unlocks after its countdown (a static one at once); a rewarded
// ad earns its reward only when watched to the end, then waits on "Reward earned" for the
// player to close it. Completions and rewards run from Update(), after the ad closed. With ads
// removed, interstitials and the banner stay hidden; rewarded ads do not, the player asks for
// those.
//
// The network builds its canvas in the current world the first time it is used there; a new
// world (the old one gone) starts it afresh, loads and all.
class TestAdNetwork : public AdService {
public:
    explicit TestAdNetwork(TestAdSettings settings);
    ~TestAdNetwork() override;

    const TestAdSettings& Settings() const { return m_settings; }

    // AdService.
    bool IsInterstitialReady() override;
    bool IsRewardedReady() override;
    float DeviceMemoryGb() override { return m_settings.deviceMemoryGb; }
    RemoteAdSettings RemoteSettings() override { return m_settings.remote; }
    void ShowInterstitial(std::string placement) override;
    void ShowInterstitial(std::function<void()> onComplete, std::string placement) override;
    void ShowStaticInterstitial(std::string placement) override;
    void ShowRewarded(std::function<void()> onReward, std::string placement) override;
    void ShowBanner() override;
    void HideBanner() override;
    void PostponeAppOpen() override;
    void OpenPrivacyPolicy() override;
    void RequestPolicyConsent(std::function<void()> onAccepted) override;
    // Moves the countdowns on and runs what closed ads owe.
    void Update() override;

    // How many of the latest requests are kept: the network serves a whole game in the
    // window, where a full history would only grow.
    static constexpr size_t KeptRequests = 32;

    // What the host and tests read: the latest requests, at most KeptRequests.
    const std::vector<AdRequest>& Requests() const { return m_requests; }
    bool BannerVisible() const { return m_canvas.BannerShown(); }
    bool AdOnScreen() const { return m_showing != Showing::None; }
    bool PromptShown() const { return m_canvas.PromptShown(); }
    // Real time (the world clock's unscaled time) before which no app-open ad may appear.
    double AppOpenBlockedUntil() const { return m_appOpenBlockedUntil; }
    const TestAdCanvas& Canvas() const { return m_canvas; }

private:
    enum class Showing { None, Interstitial, Rewarded };
    static constexpr double Never = std::numeric_limits<double>::infinity();

    // The current world with its canvas built; null when there is no world with a scene.
    engine::World* Bind();
    double Now() const;
    void StartInterstitial(std::function<void()> onComplete, bool countdown, const char* kind,
                           std::string placement);
    void CloseInterstitial();
    void CloseRewarded();
    void Accept();
    void Record(const char* kind, std::string placement, bool shown);
    void Refresh();

    TestAdSettings m_settings;
    TestAdCanvas m_canvas;
    engine::World* m_world = nullptr;

    double m_interstitialReadyAt = Never;
    double m_rewardedReadyAt = Never;
    double m_lastInterstitialAt = -Never;
    double m_appOpenBlockedUntil = 0;

    Showing m_showing = Showing::None;
    double m_shownAt = 0;
    double m_lockSeconds = 0;  // the open interstitial's countdown
    bool m_rewardEarned = false;
    std::function<void()> m_onClose;

    std::vector<std::function<void()>> m_consentWaiting;
    // Run at the next Update().
    std::vector<std::function<void()>> m_due;
    std::vector<AdRequest> m_requests;
};

}  // namespace platform
