#pragma once

#include "engine/Vec2.h"
#include "engine/ui/Rect.h"

namespace engine {

class SceneObject;

// Maps one UI element's own space (origin at its pivot) into canvas units. Layout and the
// pointer raycast walk down the tree from a canvas with it, one child at a time.
struct RectFrame {
    // Canvas position of the element's pivot.
    Vec2 origin;
    // Product of the local scales from the canvas down to the element.
    Vec2 scale{1.0f, 1.0f};
    // The element's rect in its own space, before scaling.
    Rect local;

    // The frame of a canvas of the given size in canvas units: its pivot is the bottom-left.
    static RectFrame ForCanvas(Vec2 canvasSize);
    // The frame of a child object placed in this one by its RectTransform (or filling this
    // one when it has none).
    RectFrame Child(const SceneObject& child) const;
    // The element's rect in canvas units.
    Rect ToCanvas() const;
};

}  // namespace engine
