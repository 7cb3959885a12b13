#pragma once

#include "engine/Component.h"
#include "engine/Vec3.h"

namespace battle {

// Turns its object every frame by a rate per own axis; the weapons only change that rate.
class ContinuousRotator : public engine::Cloneable<ContinuousRotator> {
public:
    // Degrees per second about the object's own x, y and z axes.
    engine::Vec3 rotationRate;

    void OnUpdate() override;
};

}  // namespace battle
