#pragma once

#include "engine/Component.h"
#include "engine/Vec2.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

// Where a UI element sits inside its parent's rect: anchors as fractions of the parent rect,
// a pivot as a fraction of its own rect, and offsets in canvas units.
//
// The anchors mark two points of the parent rect; the element's size is their distance plus
// sizeDelta (so equal anchors give a fixed size and spread anchors stretch), and its pivot sits
// at the pivot-weighted point between them, moved by anchoredPosition. The object's Transform
// local scale then scales the element and its subtree about the pivot (rotation is ignored:
// UI rects stay axis-aligned). A parent without a RectTransform fills its own parent.
class RectTransform : public Cloneable<RectTransform> {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100.0f, 100.0f};

    // The rect in canvas units, through the parents up to the nearest Canvas (itself included).
    // With no Canvas above, the screen stands in for one at scale 1.
    Rect WorldRect() const;
    // The same rect in screen pixels.
    Rect ScreenRect() const;
    // The nearest Canvas on this object or above it; null when there is none.
    Canvas* GetCanvas() const;

    // Anchors, pivot and offsets that make this element fill its parent, inset by `inset` on
    // every side.
    void SetStretch(float inset = 0.0f);
};

}  // namespace engine
