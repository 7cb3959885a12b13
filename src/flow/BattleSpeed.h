#pragma once

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/EventSubscription.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"

namespace battle {
class BattleReferee;
}

namespace flow {

// The battle's pace: a x1/x2 toggle on the battle screen, kept in the save, and a skip on a
// level the player has already won, offered a few seconds into its battle. Both make the host
// run more of the game's frames per frame shown (engine::Time::SetStepsPerFrame); the frames
// stay the same length and the time scale stays with ads, popups and the fader, so a battle
// ends the same at x1, at x2 and skipped. The pace goes back to 1 at the result.
class BattleSpeed : public engine::Cloneable<BattleSpeed> {
public:
    engine::Ref<battle::BattleReferee> referee;
    // The toggle's object and label, and its label at x1 and at x2.
    engine::Ref<engine::SceneObject> SpeedButton;
    engine::Ref<engine::Text> SpeedLabel;
    std::vector<std::string> SpeedLabels;
    engine::Ref<engine::SceneObject> SkipButton;
    // The result screens: a skip runs until one of them shows.
    engine::Ref<engine::SceneObject> LevelCompleteScreen;
    engine::Ref<engine::SceneObject> FailScreen;
    // Game seconds into the battle before the skip is offered.
    float SkipAfterSeconds = 3;
    // Frames run per frame shown while skipping.
    int SkipStepsPerFrame = 600;

    // Bound to the toggle: x1 to x2 and back, stored at once.
    void ToggleSpeed();
    // Bound to the skip button: the rest of the battle and its result within a few frames.
    void Skip();

    bool Skipping() const { return m_skipping; }
    // A level is won once both counters have moved past it: a replay after the end of the
    // list, or a level chosen for a test start.
    static bool LevelWonBefore();

    void OnCreate() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    static constexpr auto Fields() {
        return std::tuple{
            engine::MakeField("referee", &BattleSpeed::referee),
            engine::MakeField("SpeedButton", &BattleSpeed::SpeedButton),
            engine::MakeField("SpeedLabel", &BattleSpeed::SpeedLabel),
            engine::MakeField("SpeedLabels", &BattleSpeed::SpeedLabels),
            engine::MakeField("SkipButton", &BattleSpeed::SkipButton),
            engine::MakeField("LevelCompleteScreen", &BattleSpeed::LevelCompleteScreen),
            engine::MakeField("FailScreen", &BattleSpeed::FailScreen),
            engine::MakeField("SkipAfterSeconds", &BattleSpeed::SkipAfterSeconds),
            engine::MakeField("SkipStepsPerFrame", &BattleSpeed::SkipStepsPerFrame)};
    }

private:
    void ShowSpeed();
    void BattleStarted();
    void BattleEnded();

    engine::EventSubscription m_started;
    engine::EventSubscription m_ended;
    bool m_fighting = false;
    bool m_skipping = false;
    bool m_skipAllowed = false;
    double m_startedAt = 0;
};

}  // namespace flow
