/*
 * Maps each battle pose to an arm angle and a blade rate: 35 and 400 when idle, 0 and 600 in a
 * fight, 35 and 1500 while attacking. A missing arm, blade or particle system skips just its own
 * share.
 */
#include "battle/RoundBlade_Weapon.h"

#include "engine/tween/Tweens.h"

namespace battle {

void RoundBlade_Weapon::SetRate(float degreesPerSecond) {
    if (ContinuousRotator* r = blade.Get()) {
        r->rotationRate = {degreesPerSecond, 0, 0};
    }
}

void RoundBlade_Weapon::TurnHand(float x, bool fromRest) {
    engine::Transform* hand = Hand.Get();
    if (!hand) {
        return;
    }
    // Starting from zero makes the idle swing cover the full 35 degrees whatever pose came before.
    if (fromRest) {
        hand->SetLocalEulerAngles(engine::Vec3::Zero());
    }
    engine::Tweens::RotateLocal(*hand, {x, 0, 0}, SwingTime);
}

void RoundBlade_Weapon::Idle() {
    TurnHand(RaisedAngle, true);
    SetRate(400.0f);
}

void RoundBlade_Weapon::DuringFight() {
    TurnHand(0, false);
    SetRate(600.0f);
}

void RoundBlade_Weapon::StartAttacking() {
    TurnHand(RaisedAngle, false);
    if (engine::ParticleSystem* p = particle.Get()) {
        p->Play();
    }
    SetRate(1500.0f);
}

void RoundBlade_Weapon::StopAttacking() {
    if (engine::ParticleSystem* p = particle.Get()) {
        p->Stop();
    }
    // Returns to the fight pose, not to idle: arm to 0, blade from 1500 down to 600.
    DuringFight();
}

}  // namespace battle
