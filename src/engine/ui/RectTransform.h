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
// at the pivot-weighted point between them, moved by the anchored position. The object's
// Transform local scale then scales the element and its subtree about the pivot (rotation is
// ignored: UI rects stay axis-aligned). A parent without a RectTransform fills its own parent
// (its local position plays no part).
//
// The anchored position is not stored here: it is the Transform's local x and y, the pivot's
// offset from that reference point in the parent's canvas units (before the parent's scale).
// So anything that moves the transform locally (a tween, SetLocalPosition) moves the element;
// local z is left to the caller. A world move (Transform::SetPosition) sums the parents' local
// positions instead, so it lands where the layout puts it only where every element up to the
// canvas has its anchors at its parent's pivot (centred in a centred parent, say), the canvas
// object's own position standing for the canvas's centre.
class RectTransform : public Cloneable<RectTransform> {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // The Transform's local x and y (zero, and ignored, while not on an object).
    Vec2 AnchoredPosition() const;
    // Writes the Transform's local x and y, keeping its z.
    void SetAnchoredPosition(Vec2 position);

    // The rect in canvas units, through the parents up to the nearest Canvas (itself included).
    // With no Canvas above, the screen stands in for one at scale 1.
    Rect WorldRect() const;
    // The same rect in screen pixels.
    Rect ScreenRect() const;
    // Where the pivot is on the screen, in pixels.
    Vec2 ScreenPivot() const;
    // Moves the element, through its anchored position, so that its pivot lands on the given
    // screen point. A canvas object, or one under a parent scaled to nothing, stays put.
    void SetScreenPivot(Vec2 pixels);
    // The nearest Canvas on this object or above it; null when there is none.
    Canvas* GetCanvas() const;

    // Anchors, pivot and offsets that make this element fill its parent, inset by `inset` on
    // every side.
    void SetStretch(float inset = 0.0f);
};

}  // namespace engine
