#pragma once

#include <string>

#include "engine/Color.h"

namespace engine {

// What a renderer draws a mesh with: a main colour and a main texture (by name, from the
// procedural texture library).
struct Material {
    std::string name;
    Color color = Color::White();
    std::string mainTexture;
};

}  // namespace engine
