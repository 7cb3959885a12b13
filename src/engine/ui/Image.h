#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple, Filled };

// How a Filled image reveals itself as fillAmount goes from 0 to 1.
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

// The edge (linear fills) or the side (radial fills) the fill starts from.
enum class FillOrigin { Left, Right, Bottom, Top };

// A sprite drawn over the element's rect; a Filled image shows only part of it (bars, timers).
class Image : public Cloneable<Image, Graphic> {
public:
    // Sprite name; empty draws a plain rect of the colour.
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;
    // 0..1; the renderer clamps it.
    float fillAmount = 1.0f;
    // Keep the sprite's aspect ratio inside the rect instead of stretching it.
    bool preserveAspect = false;
};

}  // namespace engine
