#include "battle/Rotator.h"

#include "engine/Time.h"
#include "engine/Transform.h"

namespace battle {

void Rotator::OnUpdate() {
    const float step = speed * engine::Time::DeltaTime();
    engine::Transform& t = GetTransform();
    // One turn per flag, so a forward and a reverse flag on one axis cancel exactly.
    if (ForwardX) {
        t.Rotate({step, 0, 0});
    }
    if (ForwardY) {
        t.Rotate({0, step, 0});
    }
    if (ForwardZ) {
        t.Rotate({0, 0, step});
    }
    if (ReverseX) {
        t.Rotate({-step, 0, 0});
    }
    if (ReverseY) {
        t.Rotate({0, -step, 0});
    }
    if (ReverseZ) {
        t.Rotate({0, 0, -step});
    }
}

}  // namespace battle
