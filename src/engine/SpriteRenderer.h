#pragma once

#include <string>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Vec2.h"

namespace engine {

// Draws a flat sprite in the world (floor markers, highlights), lying in its object's
// local x-z plane unless it faces the camera.
class SpriteRenderer : public Cloneable<SpriteRenderer> {
public:
    std::string sprite;
    Color color = Color::White();
    Vec2 size{1.0f, 1.0f};
    bool faceCamera = false;
    // Drawn over the whole 3D scene, whatever stands in front of it or cuts through it: a
    // pointer that guides the player.
    bool overlay = false;
};

}  // namespace engine
