/*
 * Switches a list of flame jets together: Idle and DuringFight both play them, and only the
 * looping flag passed to ActiveLoop differs.
 */
#include "battle/Fire_Weapon.h"

namespace battle {

void Fire_Weapon::Idle() {
    ActiveLoop(false, true);
}
void Fire_Weapon::DuringFight() {
    ActiveLoop(true, true);
}

void Fire_Weapon::ActiveLoop(bool action, bool Play) {
    for (const engine::Ref<engine::ParticleSystem>& jet : Fire) {
        main = jet;
        engine::ParticleSystem* ps = main.Get();
        if (!ps) {
            continue;
        }
        ps->looping = action;
        if (Play) {
            ps->Play();
        } else {
            ps->Stop();
        }
    }
}

}  // namespace battle
