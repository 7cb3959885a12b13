#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

// Where the text sits inside its rect.
enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// A label drawn inside the element's rect. Labels usually sit on buttons, so by default the
// pointer passes through them to what is below.
class Text : public Cloneable<Text, Graphic> {
public:
    Text() { raycastTarget = false; }

    std::string text;
    // In canvas units.
    float fontSize = 36.0f;
    TextAlignment alignment = TextAlignment::MiddleCenter;
};

}  // namespace engine
