/*
 * Runs the first-run tutorial as three steps: buy, merge, battle. Setup opens the buy step or,
 * once the tutorial is stored as finished, hides everything; the hooks then move it on. Each step
 * sets the prompt, the pulses and the hands, and the buy and battle steps also re-stack the bar's
 * buttons around Mask. Apart from the stored value and flag, nothing here checks which step is
 * current, so the caller must call the hooks in order.
 */
#include "ui/Tutorial_Control.h"

#include <optional>
#include <string>

#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/SetActive.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/Tweens.h"

namespace ui {

namespace {

// The object a transform reference belongs to, for engine::SetActive.
engine::Ref<engine::SceneObject> ObjectOf(const engine::Ref<engine::Transform>& transform) {
    engine::Transform* t = transform.Get();
    return t ? &t->GetSceneObject() : nullptr;
}

void SetPulse(const engine::Ref<engine::TweenAnimation>& pulse, bool on) {
    if (engine::TweenAnimation* p = pulse.Get()) {
        p->SetEnabled(on);
    }
}

engine::TweenAnimation* PulseOf(const engine::Ref<engine::SceneObject>& button) {
    engine::SceneObject* o = button.Get();
    return o ? o->GetComponent<engine::TweenAnimation>() : nullptr;
}

// One re-stacking move; the order of the calls decides the final order.
void Restack(engine::Transform* t, int index) {
    if (t) {
        t->SetSiblingIndex(index);
    }
}

engine::Transform* TransformOf(const engine::Ref<engine::SceneObject>& object) {
    engine::SceneObject* o = object.Get();
    return o ? &o->GetTransform() : nullptr;
}

// Gives null when there is no controller. A null `why` keeps that silent; otherwise the words
// finish the warning.
battle::PlayerController* Army(const char* why) {
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    if (!pc && why) {
        engine::Log::Warning(std::string("Tutorial_Control: no army controller to ") + why);
    }
    return pc;
}

// The buttons of the bar that the tutorial re-stacks around its mask.
struct ButtonBar {
    const battle::ShopFamily& melee;
    const battle::ShopFamily& projectile;
    const engine::Ref<engine::SceneObject>& battle;
};

// Holds references into the army controller: used within the call that asked for it.
std::optional<ButtonBar> BarOf(const char* why) {
    battle::PlayerController* pc = Army(why);
    // All or nothing: a controller without its shop or referee gives no bar either, but without a
    // warning.
    if (!pc || !pc->shop || !pc->referee) {
        return std::nullopt;
    }
    return ButtonBar{pc->shop->Of(battle::PlayerWeapon::Melee),
                     pc->shop->Of(battle::PlayerWeapon::Projectile), pc->referee->Battle_Btn};
}

}  // namespace

void Tutorial_Control::ShowPrompt(const std::string* words) {
    // Null leaves the old words in the label and only hides the panel.
    if (words) {
        if (engine::Text* label = Prompt.Get()) {
            label->text = *words;
        }
    }
    engine::SetActive(PromptPanel, words != nullptr);
}

void Tutorial_Control::Setup() {
    // Counted before the early return, so resets after the tutorial's end count too.
    ++m_setupCount;
    // OnBattleTutorialCompleted stores 1, so every Setup after it takes this branch as long as the
    // value stays nonzero.
    if (core::GameData::Tutorial() != 0) {
        ShowPrompt(nullptr);
        engine::SetActive(ObjectOf(Mask), false);
        GetSceneObject().SetActive(false);
        return;
    }
    // Without a bar the step still opens with its mask and prompt; only the pulse lookup and the
    // re-stacking are left out.
    std::optional<ButtonBar> bar = BarOf("set the tutorial up with");
    if (bar) {
        span_projectile = PulseOf(bar->projectile.button);
        span_melee = PulseOf(bar->melee.button);
    }
    GetSceneObject().SetActive(true);
    engine::SetActive(ObjectOf(Mask), true);
    if (bar) {
        // Each index counts among the siblings as the moves before have left them, so the calls
        // cannot be swapped freely. A second object brought from further back to index 3 pushes
        // the first one on to 4.
        Restack(TransformOf(bar->projectile.videoButton), 0);
        Restack(TransformOf(bar->melee.videoButton), 0);
        Restack(TransformOf(bar->battle), 1);
        Restack(Mask.Get(), 2);
        Restack(TransformOf(bar->projectile.button), 3);
        Restack(TransformOf(bar->melee.button), 3);
    }
    engine::SetActive(Hand, false);
    SetPulse(span_projectile, false);
    SetPulse(span_melee, true);
    ShowPrompt(&BuyPrompt);
}

void Tutorial_Control::StopPulses(bool resetScale) {
    SetPulse(span_projectile, false);
    SetPulse(span_melee, false);
    if (!resetScale) {
        return;
    }
    // The lookup passes no reason, so a missing army raises no warning here; the scales then stay
    // as they are.
    if (std::optional<ButtonBar> bar = BarOf(nullptr)) {
        for (const auto* button : {&bar->melee.button, &bar->projectile.button}) {
            if (engine::Transform* t = TransformOf(*button)) {
                t->SetLocalScale(engine::Vec3::One());
            }
        }
    }
}

void Tutorial_Control::OnBattleTutorialCompleted() {
    // Stored first, so the next level reset finds the tutorial finished.
    core::GameData::SetTutorial(1);
    engine::SetActive(SpawnBtnGroup, false);
    StopPulses(true);
    engine::SetActive(Hand, false);
    engine::SetActive(ObjectOf(Mask), false);
    ShowPrompt(nullptr);
}

void Tutorial_Control::OnSpawnTutorialCompleted() {
    engine::SetActive(SpawnBtnGroup, false);
    StopPulses(true);
    engine::SetActive(Hand, true);
    // Must be set before AnimateHand below, which returns at once while flag is false.
    flag = true;
    engine::SetActive(ObjectOf(Mask), false);
    ShowPrompt(&MergePrompt);
    AnimateHand();
}

void Tutorial_Control::ClearAnimationCache() {
    // The old tween has to end before AnimateHand starts another, or two would drive the hand at
    // once.
    move.Kill();
    engine::SetActive(Hand, true);
}

void Tutorial_Control::AnimateHand() {
    if (!flag) {
        return;
    }
    ClearAnimationCache();
    engine::SetActive(Hand, true);
    battle::PlayerController* pc = Army("show the drag path between");
    engine::SceneObject* hand = Hand.Get();
    // A path needs two units. By now the old tween is dead and the hand is shown, so with fewer it
    // rests where it was.
    if (!pc || !hand || pc->PlayerObjects.size() < 2) {
        return;
    }
    battle::ObjProperties* first = pc->PlayerObjects[0].Get();
    battle::ObjProperties* second = pc->PlayerObjects[1].Get();
    if (!first || !second) {
        return;
    }
    engine::Transform& t = hand->GetTransform();
    // Both ends are read once, so a unit that moves later changes the path only at the next
    // AnimateHand call.
    const engine::Vec3 from = second->GetTransform().Position();
    t.SetPosition(from);
    // The hand glides from the second unit to the first in one second, then jumps back and repeats
    // without end until move is killed.
    move = engine::Tweens::Move(t, first->GetTransform().Position(), 1.0f)
               .From(from)
               .SetLoops(-1, engine::LoopType::Restart);
}

void Tutorial_Control::OnObjectsMerged() {
    // flag stays set here: until FirstMergeDone clears it, another AnimateHand call brings the
    // hand back.
    move.Kill();
    engine::SetActive(Hand, false);
}

void Tutorial_Control::FirstMergeDone() {
    // Cleared first, so AnimateHand does nothing from the battle step on.
    flag = false;
    engine::SetActive(SpawnBtnGroup, true);
    StopPulses(false);
    engine::SetActive(ObjectOf(Mask), true);
    if (std::optional<ButtonBar> bar = BarOf("stack the battle step's buttons of")) {
        Restack(TransformOf(bar->melee.videoButton), 0);
        Restack(TransformOf(bar->projectile.videoButton), 0);
        Restack(TransformOf(bar->projectile.button), 1);
        Restack(TransformOf(bar->melee.button), 1);
        Restack(Mask.Get(), 3);
        Restack(TransformOf(bar->battle), 3);
        engine::Transform* battle = TransformOf(bar->battle);
        engine::TweenAnimation* glow = nullptr;
        // The animation is looked up by place, on the battle button's second child, so reordering
        // its children in the scene changes what is found. The count check keeps GetChild(1) in
        // range; a missing button, child or component all end in the warning below.
        if (battle && battle->ChildCount() >= 2) {
            glow = battle->GetChild(1).GetSceneObject().GetComponent<engine::TweenAnimation>();
        }
        if (glow) {
            glow->Pause();
        } else {
            engine::Log::Warning("Tutorial_Control: the battle button has no animation to pause");
        }
    }
    engine::SetActive(buttonHand, true);
    ShowPrompt(&BattlePrompt);
}

}  // namespace ui
