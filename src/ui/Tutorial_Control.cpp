#include "ui/Tutorial_Control.h"

#include <string>

#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/Log.h"
#include "engine/tween/LoopType.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"

namespace ui {

namespace {

void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.Get()) {
        o->SetActive(shown);
    }
}

void ShowMask(const engine::Ref<engine::Transform>& mask, bool shown) {
    if (engine::Transform* t = mask.Get()) {
        t->GetSceneObject().SetActive(shown);
    }
}

void ShowSpawnGroup(bool shown) {
    if (flow::GameManager* gm = flow::GameManager::Instance.Get()) {
        Show(gm->SpawnBtnGroup, shown);
    }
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

battle::PlayerController* Army(const char* why) {
    battle::PlayerController* pc = battle::PlayerController::instance.Get();
    if (!pc) {
        engine::Log::Warning(std::string("Tutorial_Control: no army controller to ") + why);
    }
    return pc;
}

}  // namespace

void Tutorial_Control::VisitRefs(engine::RefVisitor& v) {
    v(Mask);
    v(buttonHand);
    v(span_projectile);
    v(span_melee);
    v(Hand);
}

void Tutorial_Control::Setup() {
    ++m_setupCount;
    if (core::GameData::Tutorial() != 0) {
        ShowMask(Mask, false);
        GetSceneObject().SetActive(false);
        return;
    }
    battle::PlayerController* pc = Army("set the tutorial up with");
    if (pc) {
        span_projectile = PulseOf(pc->SpawnProjectile_Btn);
        span_melee = PulseOf(pc->SpawnMelee_Btn);
    }
    GetSceneObject().SetActive(true);
    ShowMask(Mask, true);
    if (pc) {
        Restack(TransformOf(pc->FreeSpawnProjectile_Btn), 0);
        Restack(TransformOf(pc->FreeSpawnMelee_Btn), 0);
        Restack(TransformOf(pc->Battle_Btn), 1);
        Restack(Mask.Get(), 2);
        Restack(TransformOf(pc->SpawnProjectile_Btn), 3);
        Restack(TransformOf(pc->SpawnMelee_Btn), 3);
    }
    Show(Hand, false);
    SetPulse(span_projectile, false);
    SetPulse(span_melee, true);
}

void Tutorial_Control::StopPulses(bool resetScale) {
    SetPulse(span_projectile, false);
    SetPulse(span_melee, false);
    if (!resetScale) {
        return;
    }
    if (battle::PlayerController* pc = battle::PlayerController::instance.Get()) {
        for (const auto* button : {&pc->SpawnMelee_Btn, &pc->SpawnProjectile_Btn}) {
            if (engine::Transform* t = TransformOf(*button)) {
                t->SetLocalScale(engine::Vec3::One());
            }
        }
    }
}

void Tutorial_Control::OnBattleTutorialCompleted() {
    core::GameData::SetTutorial(1);
    ShowSpawnGroup(false);
    StopPulses(true);
    Show(Hand, false);
    ShowMask(Mask, false);
}

void Tutorial_Control::OnSpawnTutorialCompleted() {
    ShowSpawnGroup(false);
    StopPulses(true);
    Show(Hand, true);
    flag = true;
    ShowMask(Mask, false);
    AnimateHand();
}

void Tutorial_Control::ClearAnimationCache() {
    move.Kill();
    Show(Hand, true);
}

void Tutorial_Control::AnimateHand() {
    if (!flag) {
        return;
    }
    ClearAnimationCache();
    Show(Hand, true);
    battle::PlayerController* pc = Army("show the drag path between");
    engine::SceneObject* hand = Hand.Get();
    if (!pc || !hand || pc->PlayerObjects.size() < 2) {
        return;
    }
    battle::ObjProperties* first = pc->PlayerObjects[0].Get();
    battle::ObjProperties* second = pc->PlayerObjects[1].Get();
    if (!first || !second) {
        return;
    }
    engine::Transform& t = hand->GetTransform();
    const engine::Vec3 from = second->GetTransform().Position();
    t.SetPosition(from);
    move = engine::Tweens::Move(t, first->GetTransform().Position(), 1.0f)
               .From(from)
               .SetLoops(-1, engine::LoopType::Restart);
}

void Tutorial_Control::OnObjectsMerged() {
    move.Kill();
    Show(Hand, false);
}

void Tutorial_Control::FirstMergeDone() {
    flag = false;
    ShowSpawnGroup(true);
    StopPulses(false);
    ShowMask(Mask, true);
    if (battle::PlayerController* pc = Army("stack the battle step's buttons of")) {
        Restack(TransformOf(pc->FreeSpawnMelee_Btn), 0);
        Restack(TransformOf(pc->FreeSpawnProjectile_Btn), 0);
        Restack(TransformOf(pc->SpawnProjectile_Btn), 1);
        Restack(TransformOf(pc->SpawnMelee_Btn), 1);
        Restack(Mask.Get(), 3);
        Restack(TransformOf(pc->Battle_Btn), 3);
        engine::Transform* battle = TransformOf(pc->Battle_Btn);
        engine::TweenAnimation* glow = nullptr;
        if (battle && battle->ChildCount() >= 2) {
            glow = battle->GetChild(1).GetSceneObject().GetComponent<engine::TweenAnimation>();
        }
        if (glow) {
            glow->Pause();
        } else {
            engine::Log::Warning("Tutorial_Control: the battle button has no animation to pause");
        }
    }
    Show(buttonHand, true);
}

}  // namespace ui
