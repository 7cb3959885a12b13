/*
 * Gives an armed unit its dead pose with a delayed shrink, its victory stage and its undelayed
 * exit through the portal.
 */
#include "battle/MountedWeapon.h"

#include "battle/MeleeAttacker.h"
#include "battle/ObjProperties.h"
#include "battle/ProjectileAttacker.h"

namespace battle {

void MountedWeapon::Die() {
    SetStage(4);
    const ObjProperties* record = op.Get();
    // A missing record counts as melee.
    const bool melee = !record || record->_PlayerWeapon == PlayerWeapon::Melee;
    DisappearUnit(op, true, melee ? MeleeAttacker::ShrinkDelay : ProjectileAttacker::ShrinkDelay);
}

void MountedWeapon::Victory() {
    StartRoutine(SetStageNextFrame(2));
}

void MountedWeapon::EnterPortal() {
    DisappearUnit(op, false, 0);
}

}  // namespace battle
