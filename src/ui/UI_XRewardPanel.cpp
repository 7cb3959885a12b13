/*
 * Swings an arrow over a dial, turns its angle into a multiplier from 2 to 5, and pays out the
 * level's coins. OnUpdate keeps the multiplier and the claim label in step with the arrow. The
 * reward button pauses the arrow and pays the multiplied amount from the ad callback, while the
 * other button pays the plain amount. Both ways meet in Claim, which refuses a second payment,
 * stores the coins and then reloads the scene for the next level.
 */
#include "ui/UI_XRewardPanel.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/GameData.h"
#include "engine/Delay.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "platform/AdService.h"
#include "services/SceneFader.h"

namespace ui {

namespace {
constexpr float PulseScale = 1.25f;
constexpr float PulseSeconds = 0.25f;

// For labels only: a float cannot hold every whole number above 16,777,216, so payments stay in
// integers.
std::string Short(int64_t amount) {
    return core::GameData::Sortrn(static_cast<float>(amount));
}

// Saturates instead of wrapping: 1,500,000,000 times 2 gives 2,147,483,647. The product or sum
// must already be in 64 bits when it arrives.
int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void ReloadActiveScene() {
    if (engine::World* w = engine::World::TryCurrent()) {
        w->LoadScene(w->ActiveScene().Name());
    }
}
}  // namespace

// Angles from 270 up are the negative half of the swing, so -30 arrives as 330 and gives 4, while
// 30 gives 3. The bounds are exclusive: exactly 0, 45 or 315, or an angle off the dial, keeps the
// previous multiplier, so the value does not flicker on a border.
int32_t UI_XRewardPanel::ZoneMultiplier(float degrees, int32_t previous) {
    if (degrees > 45.0f && degrees < 90.0f) {
        return 2;
    }
    if (degrees > 0.0f && degrees < 45.0f) {
        return 3;
    }
    if (degrees > 315.0f && degrees < 360.0f) {
        return 4;
    }
    if (degrees > 270.0f && degrees < 315.0f) {
        return 5;
    }
    return previous;
}

void UI_XRewardPanel::OnStart() {
    StartSwing();
    // Read once at the start; both the label and either payment work from this copy.
    rewardAmount = core::GameData::CoinsCollected;
    if (engine::Text* label = EarnMoneyText.Get()) {
        label->text = "+" + Short(rewardAmount);
    }
    engine::Ref<UI_XRewardPanel> self(this);
    if (engine::Button* b = RewardBtn.Get()) {
        // The returned id is kept because RemoveListeners needs it to take off just this listener.
        m_rewardListener = b->onClick.AddListener([self] {
            if (UI_XRewardPanel* p = self.Get()) {
                p->OnReward();
            }
        });
    } else {
        engine::Log::Warning("UI_XRewardPanel: no reward button");
    }
    if (engine::Button* b = NoThanks.Get()) {
        m_noThanksListener = b->onClick.AddListener([self] {
            if (UI_XRewardPanel* p = self.Get()) {
                p->SkipReward();
            }
        });
    } else {
        engine::Log::Warning("UI_XRewardPanel: no no-thanks button");
    }
    ShowNoThanks();
}

void UI_XRewardPanel::StartSwing() {
    engine::Transform* arrow = Arrow.Get();
    if (!arrow) {
        engine::Log::Warning("UI_XRewardPanel: no arrow to swing");
        return;
    }
    const engine::Vec3 left{0.0f, 0.0f, -90.0f};
    arrow->SetLocalEulerAngles(left);
    // The Euler numbers themselves are interpolated: -90 to 90 is half a turn either way, and
    // the sweep must pass through 0 over the dial, not behind it.
    ArrowMovement = engine::Tweens::RotateLocal(*arrow, {0.0f, 0.0f, 90.0f}, SwingSeconds,
                                                engine::RotateMode::FastBeyond360)
                        .From(left)
                        .SetLoops(-1, engine::LoopType::Yoyo);
}

void UI_XRewardPanel::ShowNoThanks() {
    engine::Button* b = NoThanks.Get();
    if (!b) {
        return;
    }
    engine::Transform& t = b->GetTransform();
    // Keeps the button out of sight until NoThanksDelay has passed and it grows in.
    t.SetLocalScale(engine::Vec3::Zero());
    engine::Tweens::Scale(t, 1.0f, NoThanksGrowSeconds)
        .SetEase(engine::Ease::Linear)
        .SetDelay(NoThanksDelay);
}

int32_t UI_XRewardPanel::Multiplied() const {
    // Widened before multiplying, since the product could overflow 32 bits before the clamp sees
    // it.
    return ClampToInt32(static_cast<int64_t>(rewardAmount) * multiplyer);
}

void UI_XRewardPanel::OnUpdate() {
    // Without an arrow the last angle stands, and with it the multiplier.
    if (const engine::Transform* arrow = Arrow.Get()) {
        value = arrow->LocalEulerAngles().z;
    }
    multiplyer = ZoneMultiplier(value, multiplyer);
    // The index into multiplierTexts is the multiplier minus 2, so 2 to 5 map to 0 to 3. The range
    // check protects that index, and the comparison lets the pulse start only on entering a new
    // zone, not on every frame.
    if (multiplyer >= 2 && multiplyer <= 5 && multiplyer - 2 != currentMultiplier) {
        currentMultiplier = multiplyer - 2;
        if (engine::SceneObject* label =
                multiplierTexts[static_cast<size_t>(currentMultiplier)].Get()) {
            // Two yoyo loops make one pulse, out to 1.25 and back, 0.5 seconds in all.
            multiplierAnimation =
                engine::Tweens::Scale(label->GetTransform(), PulseScale, PulseSeconds)
                    .SetLoops(2, engine::LoopType::Yoyo);
        }
    }
    if (engine::Text* label = RewardClaimText.Get()) {
        label->text = Short(Multiplied());
    }
}

bool UI_XRewardPanel::ArrowPaused() const {
    // A swing that has ended is not active and so does not count as paused.
    return ArrowMovement.IsActive() && !ArrowMovement.IsPlaying();
}

void UI_XRewardPanel::OnReward() {
    // Paused rather than killed, so the arrow rests on its zone and OnUpdate goes on computing the
    // same multiplier while the ad runs.
    ArrowMovement.Pause();
    engine::Ref<UI_XRewardPanel> self(this);
    platform::AdService::Current().ShowRewarded(
        [self] {
            // The ad can outlast the panel; then the Ref is empty and nothing is paid here.
            if (UI_XRewardPanel* p = self.Get()) {
                // The arrow has stood still since the press, so this is the zone pressed in.
                p->Claim(p->Multiplied());
            }
        },
        RewardPlacement);
}

void UI_XRewardPanel::SkipReward() {
    Claim(rewardAmount);
}

void UI_XRewardPanel::RemoveListeners() {
    if (engine::Button* b = RewardBtn.Get(); b && m_rewardListener != 0) {
        b->onClick.RemoveListener(m_rewardListener);
    }
    if (engine::Button* b = NoThanks.Get(); b && m_noThanksListener != 0) {
        b->onClick.RemoveListener(m_noThanksListener);
    }
    // Zero stands for not registered, so a repeated call removes nothing.
    m_rewardListener = m_noThanksListener = 0;
}

void UI_XRewardPanel::Claim(int amount) {
    // Two ad requests made before the first reward came back would each try to pay.
    if (m_paid) {
        engine::Log::Warning("UI_XRewardPanel: the reward was already paid");
        return;
    }
    ArrowMovement.Kill();
    Scale.Kill();
    // Set before the coins and OnPaid, so a claim made from within a listener is already turned
    // away.
    m_paid = amount;
    core::GameData::SetCoins(ClampToInt32(static_cast<int64_t>(core::GameData::Coins()) + amount));
    // Saved in the same frame as the coins: the earnings are owed no more.
    core::GameData::SetUnpaidReward(0);
    // Comes after the coins are stored, so listeners see the new balance.
    OnPaid.Invoke(amount);
    RemoveListeners();
    // Leaves PayoffSeconds for the payoff to be seen; zero or less moves on at once.
    if (PayoffSeconds > 0.0f) {
        StartRoutine(engine::Delay([] { FadeToNextLevel(); }, PayoffSeconds));
    } else {
        FadeToNextLevel();
    }
}

void UI_XRewardPanel::FadeToNextLevel() {
    if (services::SceneFader* fader = services::SceneFader::Instance.Get()) {
        fader->FadeBeforeAction(ReloadActiveScene);
    } else {
        // The next level must still come; without a fader it comes without the fade.
        engine::Log::Warning("UI_XRewardPanel: no scene fader; reloading at once");
        ReloadActiveScene();
    }
}

void UI_XRewardPanel::OnDisable() {
    // The swing loops without end, so it has to be stopped when the panel goes away.
    ArrowMovement.Kill();
}

void UI_XRewardPanel::OnDestroy() {
    ArrowMovement.Kill();
}

}  // namespace ui
