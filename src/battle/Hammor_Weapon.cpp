/*
 * Turns a hammer between its rest angle and RaisedAngle with half-second tweens, adding a particle
 * burst whenever it is raised. Moving keeps the newest tween so that disabling or destroying the
 * component can stop it.
 */
#include "battle/Hammor_Weapon.h"

#include "engine/tween/Tweens.h"

namespace battle {

void Hammor_Weapon::Swing(float x, bool fromRest) {
    engine::Transform* hammer = Weapon.Get();
    if (!hammer) {
        return;
    }
    // Idle alone starts from zero rotation; the other swings go on from the angle reached so far.
    if (fromRest) {
        hammer->SetLocalEulerAngles(engine::Vec3::Zero());
    }
    Moving = engine::Tweens::RotateLocal(*hammer, {x, 0, 0}, SwingTime);
}

void Hammor_Weapon::Burst() {
    if (engine::ParticleSystem* p = Particles.Get()) {
        p->Play();
    }
}

void Hammor_Weapon::Idle() {
    Swing(RaisedAngle, true);
    Burst();
}

void Hammor_Weapon::DuringFight() {
    Swing(0, false);
}

void Hammor_Weapon::StartAttacking() {
    Swing(RaisedAngle, false);
    Burst();
}

void Hammor_Weapon::StopAttacking() {
    DuringFight();
}

// Killed without completing: the hammer keeps the angle it had reached.
void Hammor_Weapon::OnDisable() {
    Moving.Kill(false);
}
void Hammor_Weapon::OnDestroy() {
    Moving.Kill(false);
}

}  // namespace battle
