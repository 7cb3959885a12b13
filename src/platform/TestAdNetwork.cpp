/*
 * Plays the part of an ad network inside the current world. A show call passes through Bind and
 * the readiness checks, is logged by Record, then sets m_showing and parks its callback in
 * m_onClose until the canvas's close button is pressed. Closing or accepting only moves callbacks
 * to m_due; Update binds, refreshes the open ad and then runs them. Interstitials and rewarded ads
 * share m_showing, m_shownAt and m_onClose, which works because neither can start while the other
 * is open.
 */
#include "platform/TestAdNetwork.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"
#include "engine/World.h"
#include "platform/UrlOpener.h"

namespace platform {

TestAdNetwork::TestAdNetwork(TestAdSettings settings) : m_settings(std::move(settings)) {}

// The button listeners added in Bind capture this, so the canvas is taken down together with the
// network.
TestAdNetwork::~TestAdNetwork() {
    if (m_canvas.Valid() && m_world) {
        m_canvas.Destroy(*m_world);
    }
}

engine::World* TestAdNetwork::Bind() {
    engine::World* world = engine::World::TryCurrent();
    if (!world || !world->HasActiveScene()) {
        return nullptr;
    }
    // Nearly every entry point calls Bind, so the usual case returns here and leaves timers and
    // waiting callbacks untouched.
    if (m_canvas.Valid() && world == m_world) {
        return world;
    }
    if (m_canvas.Valid() && m_world) {
        m_canvas.Destroy(*m_world);
    }
    // What was open belonged to the old world's game; none of it may run in this one.
    m_showing = Showing::None;
    m_onClose = nullptr;
    m_due.clear();
    m_consentWaiting.clear();

    m_world = world;
    m_canvas.Build(*world, m_settings.bannerHeight);
    m_canvas.AcceptButton()->onClick.AddListener([this] { Accept(); });
    m_canvas.PolicyLinkButton()->onClick.AddListener([this] {
        PostponeAppOpen();
        OpenPrivacyPolicy();
    });
    m_canvas.InterstitialCloseButton()->onClick.AddListener([this] { CloseInterstitial(); });
    m_canvas.RewardedCloseButton()->onClick.AddListener([this] { CloseRewarded(); });

    double now = Now();
    // Loading counts from this moment: with the default settings, a bind at time 10 makes
    // interstitials ready at 12 and rewarded ads at 13.
    m_interstitialReadyAt = now + m_settings.interstitialLoadSeconds;
    m_rewardedReadyAt = now + m_settings.rewardedLoadSeconds;
    // Minus infinity makes the time since the last interstitial infinite, so pacing never holds
    // back the first one in a world.
    m_lastInterstitialAt = -Never;
    return world;
}

// Reads the world bound last and doesn't look for a newer one, so code that needs the current
// world's time calls Bind first. Gives 0 before the first bind.
double TestAdNetwork::Now() const {
    return m_world ? m_world->GetClock().UnscaledTime() : 0.0;
}

bool TestAdNetwork::IsInterstitialReady() {
    // Bind comes first because it may reset m_showing and the ready times that the rest of the
    // check reads.
    if (!Bind() || m_showing != Showing::None) {
        return false;
    }
    double now = Now();
    // All three conditions must hold. With the defaults, an ad shown at 100 and closed at 105 has
    // reloaded by 107, but pacing holds the next one until 160.
    return now >= m_interstitialReadyAt &&
           now - m_lastInterstitialAt >= m_settings.interstitialPacingSeconds &&
           CompletedLevels() >= m_settings.interstitialFirstLevel;
}

bool TestAdNetwork::IsRewardedReady() {
    // The order of the operands matters: Bind sets the world that Now reads. No pacing or level
    // condition applies here.
    return Bind() && m_showing == Showing::None && Now() >= m_rewardedReadyAt;
}

void TestAdNetwork::ShowInterstitial(std::string placement) {
    StartInterstitial(nullptr, true, "interstitial", std::move(placement));
}

void TestAdNetwork::ShowInterstitial(std::function<void()> onComplete, std::string placement) {
    StartInterstitial(std::move(onComplete), true, "interstitial", std::move(placement));
}

void TestAdNetwork::ShowStaticInterstitial(std::string placement) {
    // A still picture: nothing to sit through, so it may be closed at once.
    StartInterstitial(nullptr, false, "interstitial_static", std::move(placement));
}

void TestAdNetwork::StartInterstitial(std::function<void()> onComplete, bool countdown,
                                      const char* kind, std::string placement) {
    bool shown = IsInterstitialReady() && !AdsRemoved();
    Record(kind, std::move(placement), shown);
    if (!shown) {
        // A refused interstitial completes at once, inside this call and not from Update, so a
        // caller that continues its flow in onComplete is never left waiting.
        if (onComplete) {
            onComplete();
        }
        return;
    }
    double now = Now();
    m_showing = Showing::Interstitial;
    m_shownAt = now;
    // Pacing runs from the moment the ad opens, while the next load runs from its closing.
    m_lastInterstitialAt = now;
    // Infinity keeps the next ad unready until CloseInterstitial sets a real time.
    m_interstitialReadyAt = Never;
    m_lockSeconds = countdown ? m_settings.interstitialCloseSeconds : 0.0;
    m_onClose = std::move(onComplete);
    m_canvas.ShowInterstitial(true);
    m_canvas.SetInterstitialCountdown(m_lockSeconds);
}

void TestAdNetwork::CloseInterstitial() {
    if (m_showing != Showing::Interstitial) {
        return;
    }
    double now = Now();
    // With a 3 second lock and an ad shown at 20, a press at 22 is ignored and one at 23 closes
    // it.
    if (now - m_shownAt < m_lockSeconds) {
        return;  // the button is locked; a press that slipped through changes nothing
    }
    m_canvas.ShowInterstitial(false);
    m_showing = Showing::None;
    m_interstitialReadyAt = now + m_settings.interstitialLoadSeconds;
    if (m_onClose) {
        m_due.push_back(std::move(m_onClose));
    }
    // A moved-from std::function has an unspecified state, so the slot is emptied explicitly
    // before the next ad uses it.
    m_onClose = nullptr;
}

// Unlike an interstitial's onComplete, onReward is not called when the ad is refused: no ad, no
// reward.
void TestAdNetwork::ShowRewarded(std::function<void()> onReward, std::string placement) {
    bool shown = IsRewardedReady();
    Record("rewarded", std::move(placement), shown);
    if (!shown) {
        return;
    }
    m_showing = Showing::Rewarded;
    m_shownAt = Now();
    m_rewardedReadyAt = Never;
    m_rewardEarned = false;
    // Held back until the close, and run only if the ad was watched long enough.
    m_onClose = std::move(onReward);
    m_canvas.ShowRewarded(true);
    m_canvas.SetRewardedProgress(0.0f, m_settings.rewardedSeconds);
}

void TestAdNetwork::CloseRewarded() {
    if (m_showing != Showing::Rewarded) {
        return;
    }
    double now = Now();
    // Checked again here because the required time may have passed since the last Refresh. Once
    // set, the flag stays set until the next rewarded ad starts.
    m_rewardEarned = m_rewardEarned || now - m_shownAt >= m_settings.rewardedSeconds;
    m_canvas.ShowRewarded(false);
    m_showing = Showing::None;
    m_rewardedReadyAt = now + m_settings.rewardedLoadSeconds;
    if (m_rewardEarned) {
        if (m_onClose) {
            m_due.push_back(std::move(m_onClose));
        }
    } else {
        engine::Log::Info("Rewarded test ad closed early: no reward");
    }
    m_onClose = nullptr;
}

void TestAdNetwork::ShowBanner() {
    bool shown = Bind() && !AdsRemoved();
    Record("banner", "", shown);
    // Passing the result on means that a call made after ads were removed also hides a banner
    // still showing.
    m_canvas.ShowBanner(shown);
}

void TestAdNetwork::HideBanner() {
    Record("banner_hide", "", false);
    m_canvas.ShowBanner(false);
}

void TestAdNetwork::PostponeAppOpen() {
    // Asks for the world directly instead of through Bind, so postponing neither builds the canvas
    // nor resets anything. Without a world the delay counts from 0.
    engine::World* world = engine::World::TryCurrent();
    double now = world ? world->GetClock().UnscaledTime() : 0.0;
    // Replaces the earlier deadline instead of adding to it: calls at 100 and 110 with the default
    // 30 seconds block until 140.
    m_appOpenBlockedUntil = now + m_settings.appOpenDelaySeconds;
    Record("postpone_app_open", "", false);
}

void TestAdNetwork::OpenPrivacyPolicy() {
    const std::string& url = m_settings.privacyPolicyUrl;
    // The address is logged in the placement field, and the shown flag holds whether the opener
    // reported success.
    Record("privacy_policy", url, UrlOpener::Current().Open(url));
}

void TestAdNetwork::RequestPolicyConsent(std::function<void()> onAccepted) {
    // With consent already given, the callback runs inside this call and needs no scene.
    if (PolicyAccepted()) {
        if (onAccepted) {
            onAccepted();
        }
        return;
    }
    if (!Bind()) {
        engine::Log::Warning("Privacy prompt not shown: no scene to show it in");
        return;
    }
    // Several requests can wait on the one prompt; a single Accept answers them all. An empty
    // callback may be stored too, and Accept skips it.
    m_consentWaiting.push_back(std::move(onAccepted));
    m_canvas.ShowPrompt(true);
}

void TestAdNetwork::Accept() {
    if (m_world) {
        m_world->Prefs().SetInt("PrivacyPolicy", 1);
    }
    m_canvas.ShowPrompt(false);
    for (auto& callback : m_consentWaiting) {
        if (callback) {
            // Queued, not called, so the callbacks run from Update and not inside the button's
            // click. Update calls its entries unchecked, so empty ones must be left out here.
            m_due.push_back(std::move(callback));
        }
    }
    m_consentWaiting.clear();
}

void TestAdNetwork::Refresh() {
    double elapsed = Now() - m_shownAt;
    if (m_showing == Showing::Interstitial) {
        m_canvas.SetInterstitialCountdown(std::max(0.0, m_lockSeconds - elapsed));
    } else if (m_showing == Showing::Rewarded) {
        double length = m_settings.rewardedSeconds;
        // Latching the flag here also keeps the remaining time below from going negative, since it
        // is passed as 0 once the reward is earned.
        m_rewardEarned = m_rewardEarned || elapsed >= length;
        // Two seconds into a five second ad gives a progress of 0.4 with 3 seconds left.
        float progress = static_cast<float>(std::clamp(elapsed / length, 0.0, 1.0));
        m_canvas.SetRewardedProgress(progress, m_rewardEarned ? 0.0 : length - elapsed);
    }
    // Ads bought away while the banner shows take it down.
    if (m_canvas.BannerShown() && AdsRemoved()) {
        m_canvas.ShowBanner(false);
    }
}

void TestAdNetwork::Update() {
    if (!Bind()) {
        return;
    }
    Refresh();
    // Swapped out first: a callback may ask for the next ad, whose own callback waits for the
    // next frame.
    std::vector<std::function<void()>> due;
    due.swap(m_due);
    for (auto& callback : due) {
        callback();
    }
}

void TestAdNetwork::Record(const char* kind, std::string placement, bool shown) {
    // Dropping the oldest entry before adding keeps the list at KeptRequests or fewer, in order
    // from oldest to newest.
    if (m_requests.size() == KeptRequests) {
        m_requests.erase(m_requests.begin());
    }
    m_requests.push_back({kind, std::move(placement), shown});
}

}  // namespace platform
