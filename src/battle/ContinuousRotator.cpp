/*
 * Scales the turn rate by frame time, so speed does not follow frame rate.
 */
#include "battle/ContinuousRotator.h"

#include "engine/Time.h"
#include "engine/Transform.h"

namespace battle {

void ContinuousRotator::OnUpdate() {
    GetTransform().Rotate(rotationRate * engine::Time::DeltaTime());
}

}  // namespace battle
