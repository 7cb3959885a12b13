#pragma once

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

// Base of the UI components a renderer draws; it decides whether the pointer can hit them.
class Graphic : public Component {
public:
    Color color = Color::White();
    // Whether the pointer stops at this graphic; off makes it transparent to hits.
    bool raycastTarget = true;
};

}  // namespace engine
