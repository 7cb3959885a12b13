/*
 * Works out UI layout one level at a time: a canvas frame starts the chain and each child's frame
 * is derived from its parent's. Anchors and offsets are resolved in the parent's unscaled space.
 * The accumulated scale comes in when a point is carried over to canvas units.
 */
#include "engine/ui/RectFrame.h"

#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
}  // namespace

RectFrame RectFrame::ForCanvas(Vec2 canvasSize) {
    RectFrame f;
    f.local = Rect(0.0f, 0.0f, canvasSize.x, canvasSize.y);
    return f;
}

RectFrame RectFrame::Child(const SceneObject& child) const {
    // A plain object in a UI tree acts as a full stretch with no offsets.
    Vec2 anchorMin{0.0f, 0.0f};
    Vec2 anchorMax{1.0f, 1.0f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset;
    Vec2 sizeDelta;
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        offset = rt->AnchoredPosition();
        sizeDelta = rt->sizeDelta;
    }
    // All of this is in the parent's own space.
    Vec2 parentMin = local.Min();
    Vec2 parentSize = local.Size();
    Vec2 lo = parentMin + Mul(anchorMin, parentSize);
    Vec2 hi = parentMin + Mul(anchorMax, parentSize);
    Vec2 span = hi - lo;
    // In a parent 200 wide, anchors 0 and 1 span 200, so a sizeDelta of -20 gives 180.
    Vec2 size = span + sizeDelta;
    Vec2 pivotInParent = lo + Mul(span, pivot) + offset;

    const Vec3& s = child.GetTransform().LocalScale();
    RectFrame f;
    f.origin = origin + Mul(scale, pivotInParent);
    f.scale = Mul(scale, Vec2(s.x, s.y));
    // Puts the pivot at zero of the element's own space: width 100 with pivot 0.25 runs from -25
    // to 75.
    Vec2 ownMin = Mul(pivot, size) * -1.0f;
    f.local = Rect(ownMin.x, ownMin.y, size.x, size.y);
    return f;
}

Rect RectFrame::ToCanvas() const {
    // A negative scale swaps the two corners, so they are sorted again here.
    return Rect::FromCorners(origin + Mul(scale, local.Min()), origin + Mul(scale, local.Max()));
}

}  // namespace engine
