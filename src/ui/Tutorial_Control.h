#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Text.h"
#include "engine/ui/TweenAnimation.h"

namespace ui {

// The first-run tutorial: guides the player through buying, merging and the first battle.
class Tutorial_Control : public engine::Cloneable<Tutorial_Control> {
public:
    // The overlay among the bar's buttons; buttons are stacked above or below it.
    engine::Ref<engine::Transform> Mask;
    // The pointer at the battle button in the last step.
    engine::Ref<engine::SceneObject> buttonHand;
    // The spawn buttons' pulses, found at setup.
    engine::Ref<engine::TweenAnimation> span_projectile;
    engine::Ref<engine::TweenAnimation> span_melee;
    // The pointer that shows the drag path in the merge step.
    engine::Ref<engine::SceneObject> Hand;
    // The hand's current drag-path tween.
    engine::Tween move;
    // The merge step is running.
    bool flag = false;
    // The bar of buy and battle buttons, handed down by the scene builder: the steps hide and
    // show it.
    engine::Ref<engine::SceneObject> SpawnBtnGroup;
    // The step's words on screen: the panel, its label and the text of each step.
    engine::Ref<engine::SceneObject> PromptPanel;
    engine::Ref<engine::Text> Prompt;
    std::string BuyPrompt;
    std::string MergePrompt;
    std::string BattlePrompt;

    // Prepares the tutorial at every level reset.
    void Setup();
    int SetupCount() const { return m_setupCount; }

    // The hooks the level flow calls as the battle reports its steps are virtual so that a
    // test can record them.
    // The first battle has started: the tutorial is finished for good ("Tutorial" = 1).
    virtual void OnBattleTutorialCompleted();
    // The tutorial's paid purchase has been made.
    virtual void OnSpawnTutorialCompleted();
    // A unit has been dropped into an empty cell.
    virtual void AnimateHand();
    // A merge has begun while the tutorial is unfinished.
    virtual void OnObjectsMerged();
    // The tutorial's merge is over: the battle step begins.
    virtual void FirstMergeDone();

    static constexpr auto Fields() {
        return std::tuple{engine::MakeField("Mask", &Tutorial_Control::Mask),
                          engine::MakeField("buttonHand", &Tutorial_Control::buttonHand),
                          engine::MakeField("span_projectile", &Tutorial_Control::span_projectile),
                          engine::MakeField("span_melee", &Tutorial_Control::span_melee),
                          engine::MakeField("Hand", &Tutorial_Control::Hand),
                          engine::MakeField("flag", &Tutorial_Control::flag),
                          engine::MakeField("SpawnBtnGroup", &Tutorial_Control::SpawnBtnGroup),
                          engine::MakeField("PromptPanel", &Tutorial_Control::PromptPanel),
                          engine::MakeField("Prompt", &Tutorial_Control::Prompt),
                          engine::MakeField("BuyPrompt", &Tutorial_Control::BuyPrompt),
                          engine::MakeField("MergePrompt", &Tutorial_Control::MergePrompt),
                          engine::MakeField("BattlePrompt", &Tutorial_Control::BattlePrompt)};
    }

private:
    void ClearAnimationCache();
    // Both pulses off; with resetScale, the spawn buttons back at their rest size.
    void StopPulses(bool resetScale);
    // Shows the step's words; null hides the panel.
    void ShowPrompt(const std::string* words);

    int m_setupCount = 0;
};

}  // namespace ui
