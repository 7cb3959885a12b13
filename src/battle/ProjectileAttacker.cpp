/*
 * Runs the throw of a standing unit. StartAttacking requires a living opponent and a finished
 * cooldown, restarts the cooldown, sets the throwing pose and starts Throw, which a frame later
 * launches a copy of the template and hands it the target and the blow. DuringFight calls the
 * record's Attack but starts no throw itself.
 */
#include "battle/ProjectileAttacker.h"

#include "battle/ExplodingProjectile.h"
#include "battle/ObjProperties.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"

namespace battle {

void ProjectileAttacker::Idle() {
    SetStage(0);
}

void ProjectileAttacker::DuringFight() {
    if (ObjProperties* record = op.Get()) {
        record->Attack(record->Opponent.Get(), nullptr);
    }
}

void ProjectileAttacker::StartAttacking() {
    ObjProperties* record = op.Get();
    if (!record) {
        return;
    }
    ObjProperties* target = record->Opponent.Get();
    if (!target || target->die || TimeCountdown > 0) {
        return;
    }
    TimeCountdown = Delay;
    // Schedules the next StartAttacking a second from now: that is the throw cycle.
    record->Attack(target, nullptr);
    SetStage(3);
    StartRoutine(Throw());
}

void ProjectileAttacker::StopAttacking() {
    // A living unit keeps its current pose; only a dead one goes on to the death pose and
    // disappears.
    if (op && op->die) {
        Die();
    }
}

void ProjectileAttacker::Die() {
    SetStage(4);
    Disappear();
}

engine::Routine ProjectileAttacker::Throw() {
    co_await engine::NextFrame();
    const engine::SceneObject* projectileTemplate = Projectile.Get();
    if (!projectileTemplate) {
        engine::Log::Error("ProjectileAttacker: no projectile template on " +
                           GetSceneObject().Name());
        co_return;
    }
    // The shot starts at FirePoint when there is one, but the force below follows the unit's own
    // forward axis, so turning FirePoint alone does not turn the launch.
    const engine::Transform& from = FirePoint ? *FirePoint : GetTransform();
    engine::SceneObject& shot =
        engine::World::Current().Instantiate(*projectileTemplate, from.Position(), from.Rotation());
    // Read after the frame's wait, so Opponent is the one held at launch, which may differ from
    // the one StartAttacking checked. Without a record the shot still flies, with no target and
    // its damage, side and thrower left untouched.
    ObjProperties* record = op.Get();
    if (record && record->IsBoss) {
        shot.GetTransform().SetLocalScale({3, 3, 3});
    }
    if (engine::Rigidbody* body = shot.GetComponent<engine::Rigidbody>()) {
        body->AddForce(GetTransform().Forward() * speed, engine::ForceMode::Force);
    }
    if (ExplodingProjectile* projectile = shot.GetComponent<ExplodingProjectile>()) {
        // Fixed at the throw: a projectile in flight still hurts the opponent it was thrown at,
        // as hard as its thrower hits.
        projectile->Target = record ? record->Opponent : engine::Ref<ObjProperties>();
        if (record) {
            const Blow blow = record->MakeBlow();
            projectile->damage = blow.damage;
            projectile->side = blow.side;
            projectile->Thrower = blow.striker;
        }
    }
}

}  // namespace battle
