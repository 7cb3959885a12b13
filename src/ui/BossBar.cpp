/*
 * Shows a banner and then a health bar on boss levels, and leaves both hidden on other levels.
 * OnStart plays the banner and subscribes to the referee's battle start, which is the moment the
 * units to follow are recorded. TakeRollCall fixes the list and its total once, and Health
 * compares what is left with that total on each update while the bar is active. OnDestroy drops
 * the subscription, whose callback uses this object.
 */
#include "ui/BossBar.h"

#include <algorithm>
#include <vector>

#include "battle/ArmyBuilder.h"
#include "battle/BattleReferee.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "engine/Delay.h"
#include "engine/SetActive.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"

namespace ui {

namespace {
constexpr float GrowSeconds = 0.35f;
constexpr float ShrinkSeconds = 0.25f;
}  // namespace

bool BossBar::IsBossLevel() const {
    const battle::PlayerController* pc = controller.Get();
    return pc && pc->builder && pc->builder->level.IsBossLevel;
}

float BossBar::Health() const {
    // Before the roll call, or when it found no health to count, the bar reads full and the
    // division by zero is avoided.
    if (m_total <= 0) {
        return 1.0f;
    }
    int64_t left = 0;
    for (const auto& ref : m_units) {
        // Dead or vanished units add nothing while m_total stays fixed. With bosses of 300 and
        // 100, the first dead and the second at 50, the result is 50 / 400 = 0.125.
        if (const battle::ObjProperties* u = ref.Get(); u && !u->die) {
            left += std::max(u->health, 0);
        }
    }
    return std::clamp(static_cast<float>(left) / static_cast<float>(m_total), 0.0f, 1.0f);
}

void BossBar::OnStart() {
    engine::SetActive(Bar, false);
    engine::SetActive(Intro, false);
    if (!IsBossLevel()) {
        return;
    }
    ShowIntro();
    battle::PlayerController* pc = controller.Get();
    // Without a referee there is no subscription, so the bar stays hidden.
    if (battle::BattleReferee* referee = pc ? pc->referee.Get() : nullptr) {
        m_started.Listen(*referee, &battle::BattleReferee::OnBattleStarted, [this] {
            TakeRollCall();
            engine::SetActive(Intro, false);
            engine::SetActive(Bar, true);
            // Sets the fill at once, so the bar does not appear with an old amount until the next
            // update.
            OnUpdate();
        });
    }
}

void BossBar::TakeRollCall() {
    m_units.clear();
    m_total = 0;
    const battle::PlayerController* pc = controller.Get();
    if (!pc) {
        return;
    }
    // The bosses of the enemy army; a boss level whose data names none shows the whole army.
    for (bool bossesOnly : {true, false}) {
        // The second pass, which takes every enemy unit, runs only when the first found no boss.
        for (const auto& ref : pc->AIObjects) {
            if (const battle::ObjProperties* u = ref.Get(); u && (!bossesOnly || u->IsBoss)) {
                m_units.push_back(ref);
                // Current health above totalHealth raises the total: 150 health with a totalHealth
                // of 100 adds 150, so the bar starts exactly full.
                m_total += std::max({u->totalHealth, u->health, 0});
            }
        }
        if (!m_units.empty()) {
            return;
        }
    }
}

void BossBar::ShowIntro() {
    engine::SceneObject* intro = Intro.Get();
    if (!intro) {
        return;
    }
    intro->SetActive(true);
    engine::Transform& t = intro->GetTransform();
    t.SetLocalScale(engine::Vec3::Zero());
    engine::Tweens::Scale(t, 1.0f, GrowSeconds).SetEase(engine::Ease::OutBack);
    engine::Ref<engine::SceneObject> shown(intro);
    // Shrinking starts ShrinkSeconds early so that the banner is gone on time: 2.0 - 0.25 = 1.75
    // s. An IntroSeconds below 0.25 gives a wait of zero.
    StartRoutine(engine::Delay(
        [shown] {
            if (engine::SceneObject* o = shown.Get()) {
                engine::Ref<engine::SceneObject> hide(o);
                engine::Tweens::Scale(o->GetTransform(), 0.0f, ShrinkSeconds)
                    .SetEase(engine::Ease::InQuad)
                    .OnComplete([hide] { engine::SetActive(hide, false); });
            }
        },
        std::max(IntroSeconds - ShrinkSeconds, 0.0f)));
}

void BossBar::OnUpdate() {
    if (engine::Image* fill = Fill.Get(); fill && Bar && Bar->ActiveSelf()) {
        fill->fillAmount = Health();
    }
}

void BossBar::OnDestroy() {
    m_started.Drop();
}

}  // namespace ui
