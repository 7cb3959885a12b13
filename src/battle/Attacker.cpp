/*
 * The cooldown is ticked only while positive, so it rests at or just below zero; both exits use
 * DisappearUnit, the portal's without animation.
 */
#include "battle/Attacker.h"

#include "battle/ObjProperties.h"
#include "engine/Time.h"

namespace battle {

void Attacker::OnUpdate() {
    float& left = Countdown();
    if (left > 0) {
        left -= engine::Time::DeltaTime();
    }
}

void Attacker::Victory() {
    StartRoutine(SetStageNextFrame(2));
}

void Attacker::EnterPortal() {
    Disappear(false);
}

void Attacker::Disappear(bool animate) {
    DisappearUnit(op, animate, m_shrinkDelay);
}

}  // namespace battle
