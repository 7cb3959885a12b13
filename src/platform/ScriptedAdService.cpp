/*
 * Each request is recorded whether or not it shows an ad, and each full-screen ad that does show
 * leaves one entry in m_closing. Update() drains that queue, so a shown ad's callback runs after
 * the request has returned. Banners never enter the queue; they only flip a flag.
 */
#include "platform/ScriptedAdService.h"

#include <utility>

#include "engine/Log.h"
#include "engine/World.h"
#include "platform/UrlOpener.h"

namespace platform {

void ScriptedAdService::ShowInterstitial(std::string placement) {
    ShowInterstitial(std::function<void()>(), std::move(placement));
}

void ScriptedAdService::ShowInterstitial(std::function<void()> onComplete, std::string placement) {
    bool shown = m_interstitialReady && !AdsRemoved();
    Record("interstitial", std::move(placement), shown);
    if (shown) {
        // Queued even when the callback is empty, so OpenAdCount() still counts this ad.
        m_closing.push_back(std::move(onComplete));
    } else if (onComplete) {
        // With no ad to close, completion runs before this call returns, so a caller waiting on it
        // still goes on.
        onComplete();
    }
}

void ScriptedAdService::ShowStaticInterstitial(std::string placement) {
    bool shown = m_interstitialReady && !AdsRemoved();
    Record("interstitial_static", std::move(placement), shown);
    if (shown) {
        m_closing.emplace_back();
    }
}

void ScriptedAdService::ShowRewarded(std::function<void()> onReward, std::string placement) {
    bool shown = m_rewardedOutcome != RewardedOutcome::Unavailable;
    Record("rewarded", std::move(placement), shown);
    // Unlike an interstitial, a refused rewarded ad drops its callback, since running it would
    // grant the reward.
    if (!shown) {
        return;
    }
    if (m_rewardedOutcome == RewardedOutcome::Earn) {
        m_closing.push_back(std::move(onReward));
    } else {
        m_closing.emplace_back();
    }
}

void ScriptedAdService::ShowBanner() {
    bool shown = !AdsRemoved();
    Record("banner", "", shown);
    m_bannerVisible = shown;
}

void ScriptedAdService::HideBanner() {
    Record("banner_hide", "", false);
    m_bannerVisible = false;
}

void ScriptedAdService::PostponeAppOpen() {
    engine::World* world = engine::World::TryCurrent();
    // Without a world the time counts as 0, so the default delay gives 30; at clock 12.5 it gives
    // 42.5.
    double now = world ? world->GetClock().UnscaledTime() : 0.0;
    m_appOpenBlockedUntil = now + m_appOpenDelaySeconds;
    Record("postpone_app_open", "", false);
}

void ScriptedAdService::OpenPrivacyPolicy() {
    // The recorded flag is the opener's result.
    Record("privacy_policy", m_privacyPolicyUrl, UrlOpener::Current().Open(m_privacyPolicyUrl));
}

void ScriptedAdService::Update() {
    // Swapped out first: a completion may request the next ad, which stays open until the
    // following frame.
    std::vector<std::function<void()>> closing;
    closing.swap(m_closing);
    for (auto& action : closing) {
        if (action) {
            action();
        }
    }
}

void ScriptedAdService::Record(const char* kind, std::string placement, bool shown) {
    m_requests.push_back({kind, std::move(placement), shown});
}

}  // namespace platform
