/*
 * Turns fighting states into half-second local rotations between level and a -30 degree tilt;
 * without a Weapon nothing moves.
 */
#include "battle/Buildozer_Weapon.h"

#include "engine/tween/Tweens.h"

namespace battle {

void Buildozer_Weapon::Idle() {
    if (engine::Transform* w = Weapon.Get()) {
        // Snapped level first, so the tilt starts from zero whatever pose the last state left.
        w->SetLocalEulerAngles(engine::Vec3::Zero());
        engine::Tweens::RotateLocal(*w, {TiltAngle, 0, 0}, SwingTime);
    }
}

void Buildozer_Weapon::DuringFight() {
    if (engine::Transform* w = Weapon.Get()) {
        engine::Tweens::RotateLocal(*w, engine::Vec3::Zero(), SwingTime);
    }
}

void Buildozer_Weapon::StartAttacking() {
    if (engine::Transform* w = Weapon.Get()) {
        engine::Tweens::RotateLocal(*w, {TiltAngle, 0, 0}, SwingTime).SetEase(Behavior);
    }
}

void Buildozer_Weapon::StopAttacking() {
    DuringFight();
}

}  // namespace battle
