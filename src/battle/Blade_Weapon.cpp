/*
 * Maps fighting states to a spin about y; stopping an attack falls back to the fight rate, and
 * without a blade nothing happens.
 */
#include "battle/Blade_Weapon.h"

namespace battle {

void Blade_Weapon::SetRate(float degreesPerSecond) {
    if (ContinuousRotator* r = blade.Get()) {
        r->rotationRate = {0, degreesPerSecond, 0};
    }
}

void Blade_Weapon::Idle() {
    SetRate(IdleRate);
}
void Blade_Weapon::DuringFight() {
    SetRate(FightRate);
}
void Blade_Weapon::StartAttacking() {
    SetRate(AttackRate);
}
void Blade_Weapon::StopAttacking() {
    DuringFight();
}

}  // namespace battle
