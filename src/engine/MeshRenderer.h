#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Material.h"

namespace engine {

// Draws a procedural mesh (by kind name, e.g. "box", "capsule", or a model from data) with
// its own material instance.
class MeshRenderer : public Cloneable<MeshRenderer> {
public:
    std::string mesh = "box";
    Material material;
    bool castShadows = true;
};

}  // namespace engine
