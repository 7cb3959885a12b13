#pragma once

#include "engine/Component.h"

namespace battle {

// Spins its object at a constant rate about any of its own axes, either way.
class Rotator : public engine::Cloneable<Rotator> {
public:
    // Degrees per second.
    float speed = 0;
    bool ForwardX = false;
    bool ForwardY = false;
    bool ForwardZ = false;
    bool ReverseX = false;
    bool ReverseY = false;
    bool ReverseZ = false;

    void OnUpdate() override;
};

}  // namespace battle
