#pragma once

#include <string_view>

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

namespace battle {

class ObjProperties;

// The animation interface of a unit: how it idles, fights, attacks, dies, celebrates and
// leaves through the portal. This base does nothing; attackers and weapons override it.
class Player : public engine::Cloneable<Player> {
public:
    engine::Ref<engine::Animator> anim;

    virtual void Idle() {}
    virtual void DuringFight() {}
    virtual void StartAttacking() {}
    virtual void StopAttacking() {}
    virtual void Die() {}
    virtual void Victory() {}

    void OnTriggerEnter(engine::Collider& other) override;
    static constexpr auto Fields() { return std::tuple{engine::MakeField("anim", &Player::anim)}; }

protected:
    virtual void EnterPortal() {}

    // Animator helpers for the implementations; no-ops without an animator.
    void SetStage(int stage);
    void FireTrigger(std::string_view trigger);
    // Waits one frame, so a pose set in the same frame (the battle's last blow) is overridden.
    engine::Routine SetStageNextFrame(int stage);
    // Scales the unit to nothing in 0.5 s, then deactivates it.
    static void ShrinkToNothing(engine::SceneObject& unit);
    // The attackers' way out: the shrink-away after `delay` seconds, or at once deactivated.
    void DisappearUnit(const engine::Ref<ObjProperties>& record, bool animate, float delay);
};

}  // namespace battle
