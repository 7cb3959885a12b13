#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace ui {

// Pays out a won level's earnings: plainly, or multiplied by the dial zone under a swinging
// arrow after a rewarded ad; then the scene fades out and reloads into the next level.
class UI_XRewardPanel : public engine::Cloneable<UI_XRewardPanel> {
public:
    static constexpr const char* RewardPlacement = "X_Reward";
    // The no-thanks button appears this long after the panel, and grows in over GrowSeconds.
    static constexpr float NoThanksDelay = 3.0f;
    static constexpr float NoThanksGrowSeconds = 0.5f;
    // One sweep of the arrow from one end of the dial to the other.
    static constexpr float SwingSeconds = 2.0f;

    // The arrow's local z angle, degrees in [0, 360).
    float value = 0.0f;
    engine::Ref<engine::Text> EarnMoneyText;
    engine::Ref<engine::Button> RewardBtn;
    engine::Ref<engine::Button> NoThanks;
    engine::Ref<engine::Transform> Arrow;
    // The zone under the arrow, 2 to 5; 0 before any zone was reached.
    int32_t multiplyer = 0;
    engine::Ref<engine::Text> RewardClaimText;
    engine::Tween ArrowMovement;
    engine::Tween Scale;
    int32_t rewardAmount = 0;
    // The zone label last pulsed (multiplyer - 2); -1 before any.
    int32_t currentMultiplier = -1;
    // The zone labels for x2, x3, x4, x5.
    std::array<engine::Ref<engine::SceneObject>, 4> multiplierTexts;
    engine::Tween multiplierAnimation;

    // The reward has been added to the balance (the amount paid), just before the next level
    // loads: the coin label should show the new balance.
    engine::Event<int32_t> OnPaid;
    // Seconds from the payment to the fade into the next level: the coins' flight.
    float PayoffSeconds = 0.0f;

    // Claims with a rewarded ad; bound to RewardBtn.
    void OnReward();
    // Claims the plain earnings; bound to NoThanks.
    void SkipReward();

    // The multiplier of the zone at `degrees` (all bounds exclusive), or `previous` on a
    // boundary or outside the dial.
    static int32_t ZoneMultiplier(float degrees, int32_t previous);

    // What Claim paid, once it has.
    std::optional<int32_t> PaidAmount() const { return m_paid; }
    // Whether the reward button's ad request is under way (the arrow stands still).
    bool ArrowPaused() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("value", &UI_XRewardPanel::value),
            engine::MakeField("EarnMoneyText", &UI_XRewardPanel::EarnMoneyText),
            engine::MakeField("RewardBtn", &UI_XRewardPanel::RewardBtn),
            engine::MakeField("NoThanks", &UI_XRewardPanel::NoThanks),
            engine::MakeField("Arrow", &UI_XRewardPanel::Arrow),
            engine::MakeField("multiplyer", &UI_XRewardPanel::multiplyer),
            engine::MakeField("RewardClaimText", &UI_XRewardPanel::RewardClaimText),
            engine::MakeField("rewardAmount", &UI_XRewardPanel::rewardAmount),
            engine::MakeField("currentMultiplier", &UI_XRewardPanel::currentMultiplier),
            engine::MakeField("multiplierTexts", &UI_XRewardPanel::multiplierTexts),
            engine::MakeField("PayoffSeconds", &UI_XRewardPanel::PayoffSeconds)};
    }

private:
    void Claim(int amount);
    static void FadeToNextLevel();
    void StartSwing();
    void ShowNoThanks();
    void RemoveListeners();
    int32_t Multiplied() const;

    std::optional<int32_t> m_paid;
    uint64_t m_rewardListener = 0;
    uint64_t m_noThanksListener = 0;
};

}  // namespace ui
