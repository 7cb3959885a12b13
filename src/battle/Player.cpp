/*
 * Gives the unit animations their shared plumbing: touching an object tagged Portal becomes the
 * EnterPortal hook, stage and trigger changes go to the animator, and a unit leaves the field by
 * shrinking or by plain deactivation. The tween and delay callbacks hold Refs and look the unit up
 * again when they run.
 */
#include "battle/Player.h"

#include "battle/ObjProperties.h"
#include "engine/Delay.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"

namespace battle {

void Player::OnTriggerEnter(engine::Collider& other) {
    if (other.GetSceneObject().CompareTag("Portal")) {
        EnterPortal();
    }
}

void Player::SetStage(int stage) {
    if (engine::Animator* a = anim.Get()) {
        a->SetInteger("stage", stage);
    }
}

void Player::FireTrigger(std::string_view trigger) {
    if (engine::Animator* a = anim.Get()) {
        a->SetTrigger(trigger);
    }
}

engine::Routine Player::SetStageNextFrame(int stage) {
    co_await engine::NextFrame();
    SetStage(stage);
}

void Player::ShrinkToNothing(engine::SceneObject& unit) {
    engine::Ref<engine::SceneObject> target(unit);
    engine::Tweens::Scale(unit.GetTransform(), engine::Vec3::Zero(), 0.5f)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([target] {
            if (engine::SceneObject* o = target.Get()) {
                o->SetActive(false);
            }
        });
}

void Player::DisappearUnit(const engine::Ref<ObjProperties>& record, bool animate, float delay) {
    ObjProperties* unit = record.Get();
    if (!unit) {
        return;
    }
    // The immediate path ignores delay and leaves the scale alone.
    if (!animate) {
        unit->GetSceneObject().SetActive(false);
        return;
    }
    engine::Ref<ObjProperties> target = record;
    // With a delay of 2 the unit is inactive about 2.5 s after the call: 2 s of waiting, then the
    // 0.5 s shrink.
    StartRoutine(engine::Delay(
        [target] {
            if (ObjProperties* r = target.Get()) {
                ShrinkToNothing(r->GetSceneObject());
            }
        },
        delay));
}

}  // namespace battle
