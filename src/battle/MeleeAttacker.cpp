/*
 * Turns the steps of a melee fight into animation stages and triggers, and tells the unit's record
 * when it may walk and when it must stand.
 */
#include "battle/MeleeAttacker.h"

#include "battle/ObjProperties.h"

namespace battle {

void MeleeAttacker::Idle() {
    SetStage(0);
    if (op && op->die) {
        Die();
    }
}

void MeleeAttacker::DuringFight() {
    if (ObjProperties* record = op.Get()) {
        record->AllowMovement();
    }
    SetStage(1);
}

void MeleeAttacker::StartAttacking() {
    if (ObjProperties* record = op.Get()) {
        record->StopMovement();
    }
    // The cooldown limits the swing only; the record applies the damage regardless.
    if (TimeCountDown > 0) {
        return;
    }
    // Further contacts return above while this is positive, so they hold the unit without
    // restarting its swing.
    TimeCountDown = Delay;
    FireTrigger("Attack");
    if (op && op->die) {
        Die();
    }
}

void MeleeAttacker::StopAttacking() {
    if (op && op->die) {
        Idle();
    }
}

void MeleeAttacker::Die() {
    FireTrigger("Die");
    SetStage(4);
    Disappear();
}

}  // namespace battle
