/*
 * Sets how many game frames run per shown frame, following the referee's start and end events. The
 * start applies the stored speed and fixes whether a skip may be offered, the update loop shows
 * the skip button once enough game time has passed, and a tap on it raises the rate until a result
 * screen appears. The rate lives in engine::Time, outside this component, so creation and
 * disabling both put it back to 1.
 */
#include "flow/BattleSpeed.h"

#include <algorithm>

#include "battle/BattleReferee.h"
#include "core/GameData.h"
#include "engine/SetActive.h"
#include "engine/Time.h"

namespace flow {

namespace {
// Any stored value other than 2 counts as 1, so the label index taken from it is 0 or 1.
int StoredSpeed() {
    return core::GameData::BattleSpeed() == 2 ? 2 : 1;
}

bool Shown(const engine::Ref<engine::SceneObject>& o) {
    return o && o->ActiveInHierarchy();
}
}  // namespace

// A first attempt has equal counters, say 7 and 7, and gives false; a replay with level 17 and
// visible level 20 gives true.
bool BattleSpeed::LevelWonBefore() {
    return core::GameData::LevelNo() < core::GameData::VisibleLevelId();
}

void BattleSpeed::OnCreate() {
    // A load starts at the game's own pace, whatever the last one left.
    engine::Time::SetStepsPerFrame(1);
    engine::SetActive(SkipButton, false);
    ShowSpeed();
    if (battle::BattleReferee* r = referee.Get()) {
        m_started.Listen(*r, &battle::BattleReferee::OnBattleStarted, [this] { BattleStarted(); });
        m_ended.Listen(*r, &battle::BattleReferee::OnBattleEnded,
                       [this](battle::BattleResult) { BattleEnded(); });
    }
}

void BattleSpeed::OnDisable() {
    engine::Time::SetStepsPerFrame(1);
}

void BattleSpeed::OnDestroy() {
    m_started.Drop();
    m_ended.Drop();
}

void BattleSpeed::ShowSpeed() {
    if (engine::Text* label = SpeedLabel.Get()) {
        const size_t at = static_cast<size_t>(StoredSpeed() - 1);
        if (at < SpeedLabels.size()) {
            label->text = SpeedLabels[at];
        }
    }
}

void BattleSpeed::BattleStarted() {
    m_fighting = true;
    m_skipping = false;
    m_skipAllowed = LevelWonBefore();
    m_startedAt = engine::Time::GameTime();
    engine::SetActive(SpeedButton, true);
    engine::SetActive(SkipButton, false);
    engine::Time::SetStepsPerFrame(StoredSpeed());
}

void BattleSpeed::BattleEnded() {
    m_fighting = false;
    m_skipAllowed = false;
    engine::SetActive(SkipButton, false);
    // A skip runs on through the victory walk to the result screen.
    if (!m_skipping) {
        engine::Time::SetStepsPerFrame(1);
    }
}

void BattleSpeed::ToggleSpeed() {
    core::GameData::SetBattleSpeed(StoredSpeed() == 2 ? 1 : 2);
    ShowSpeed();
    // Outside a fight only the stored value changes, and the next start applies it; during a skip
    // the high rate stays.
    if (m_fighting && !m_skipping) {
        engine::Time::SetStepsPerFrame(StoredSpeed());
    }
}

void BattleSpeed::Skip() {
    if (!m_fighting || !m_skipAllowed || m_skipping) {
        return;
    }
    m_skipping = true;
    engine::SetActive(SkipButton, false);
    engine::SetActive(SpeedButton, false);
    engine::Time::SetStepsPerFrame(std::max(SkipStepsPerFrame, 1));
}

void BattleSpeed::OnUpdate() {
    // m_fighting is not tested, since a skip outlasts the battle's end.
    if (m_skipping && (Shown(LevelCompleteScreen) || Shown(FailScreen))) {
        m_skipping = false;
        engine::Time::SetStepsPerFrame(1);
        return;
    }
    if (m_fighting && m_skipAllowed && !m_skipping && !Shown(SkipButton) &&
        engine::Time::GameTime() - m_startedAt >= SkipAfterSeconds) {
        engine::SetActive(SkipButton, true);
    }
}

}  // namespace flow
