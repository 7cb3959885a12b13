#pragma once

#include <string>

#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
class World;
}

namespace platform {

// The test-ad network's screen: one canvas above everything the game draws, holding the
// privacy prompt, the banner strip and the two full-screen ad cards. It survives scene loads;
// every part starts hidden. The cards and the prompt cover the screen with a backdrop that
// takes every press, so the game below gets no input while they show.
class TestAdCanvas {
public:
    // Above the scene fader's canvas.
    static constexpr int SortingOrder = 2000;
    // The text colour of the test overlays (the review dialog's too).
    static constexpr engine::Color Ink{0.12f, 0.12f, 0.14f, 1.0f};

    // Builds the tree in the world's active scene and marks it to survive loads.
    void Build(engine::World& world, float bannerHeight);
    // False before Build, and once the world that held the tree is gone.
    bool Valid() const { return static_cast<bool>(m_root); }
    engine::SceneObject* Root() const { return m_root.Get(); }
    // Destroys the tree (at the end of the frame) after unhooking its buttons.
    void Destroy(engine::World& world);

    void ShowPrompt(bool shown);
    bool PromptShown() const;
    void ShowBanner(bool shown);
    bool BannerShown() const;

    // The interstitial card, its close button locked while `secondsLeft` is above 0.
    void ShowInterstitial(bool shown);
    void SetInterstitialCountdown(double secondsLeft);

    // The rewarded card: progress 0..1, and the seconds still to watch (0 once earned).
    void ShowRewarded(bool shown);
    void SetRewardedProgress(float progress, double secondsLeft);

    engine::Button* AcceptButton() const { return m_accept.Get(); }
    engine::Button* PolicyLinkButton() const { return m_policyLink.Get(); }
    engine::Button* InterstitialCloseButton() const { return m_interstitialClose.Get(); }
    engine::Button* RewardedCloseButton() const { return m_rewardedClose.Get(); }
    engine::Text* InterstitialCountdownLabel() const { return m_countdown.Get(); }
    engine::Text* RewardLabel() const { return m_rewardLabel.Get(); }
    engine::Image* RewardProgressBar() const { return m_progress.Get(); }

    // "Close in 3" while locked, empty once the button is free.
    static std::string CountdownText(double secondsLeft);
    // "Reward in 5 s" while watching, "Reward earned" at the end.
    static std::string RewardText(double secondsLeft);

private:
    engine::Ref<engine::SceneObject> m_root;
    engine::Ref<engine::SceneObject> m_prompt;
    engine::Ref<engine::SceneObject> m_banner;
    engine::Ref<engine::SceneObject> m_interstitial;
    engine::Ref<engine::SceneObject> m_rewarded;
    engine::Ref<engine::Button> m_accept;
    engine::Ref<engine::Button> m_policyLink;
    engine::Ref<engine::Button> m_interstitialClose;
    engine::Ref<engine::Button> m_rewardedClose;
    engine::Ref<engine::Text> m_countdown;
    engine::Ref<engine::Text> m_rewardLabel;
    engine::Ref<engine::Image> m_progress;
};

}  // namespace platform
