/*
 * Places a UI element and reports where it ends up. Each query rebuilds the chain of frames from
 * the nearest canvas down to the element, so results follow the current transforms with no cache
 * to refresh. Frames are in canvas units; the screen variants multiply by the canvas's scale
 * factor, and setting a screen pivot runs that conversion backwards.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectFrame.h"

namespace engine {

Canvas* RectTransform::GetCanvas() const {
    return Owner() ? Owner()->GetComponentInParent<Canvas>() : nullptr;
}

Vec2 RectTransform::AnchoredPosition() const {
    if (!Owner()) {
        return {};
    }
    const Vec3& p = Owner()->GetTransform().LocalPosition();
    return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    if (!Owner()) {
        return;
    }
    Transform& t = Owner()->GetTransform();
    t.SetLocalPosition({position.x, position.y, t.LocalPosition().z});
}

namespace {
// The frame of `object`: up to the canvas, then back down through each level's frame.
RectFrame FrameOf(const SceneObject& object) {
    std::vector<const SceneObject*> chain;
    const Canvas* canvas = nullptr;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        if ((canvas = o->GetComponent<Canvas>())) {
            // The canvas itself stays out of the chain, because its frame comes from its size and
            // not from a parent.
            break;
        }
        chain.push_back(o);
    }
    RectFrame frame = RectFrame::ForCanvas(canvas ? canvas->Size() : Screen::Size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        frame = frame.Child(**it);
    }
    return frame;
}
}  // namespace

Rect RectTransform::WorldRect() const {
    return Owner() ? FrameOf(*Owner()).ToCanvas() : Rect{};
}

Vec2 RectTransform::ScreenPivot() const {
    if (!Owner()) {
        return {};
    }
    const Canvas* canvas = GetCanvas();
    return FrameOf(*Owner()).origin * (canvas ? canvas->ScaleFactor() : 1.0f);
}

void RectTransform::SetScreenPivot(Vec2 pixels) {
    // A canvas's frame ignores its own local position, so writing one would not move its pivot.
    if (!Owner() || Owner()->GetComponent<Canvas>()) {
        return;
    }
    // One unit of anchored position moves the pivot by the parent frame's scale.
    const Canvas* canvas = GetCanvas();
    const float factor = canvas ? canvas->ScaleFactor() : 1.0f;
    const SceneObject* parent = Owner()->Parent();
    // Pixels per unit of anchored position: a parent scale of 2 and a factor of 1.5 give 3, so a
    // shift of 30 pixels becomes 10 units.
    Vec2 scale = (parent ? FrameOf(*parent).scale : Vec2{1.0f, 1.0f}) * factor;
    if (scale.x == 0.0f || scale.y == 0.0f) {
        return;
    }
    Vec2 shift = pixels - ScreenPivot();
    SetAnchoredPosition(AnchoredPosition() + Vec2{shift.x / scale.x, shift.y / scale.y});
}

Rect RectTransform::ScreenRect() const {
    const Canvas* canvas = GetCanvas();
    return WorldRect().Scaled(canvas ? canvas->ScaleFactor() : 1.0f);
}

void RectTransform::SetStretch(float inset) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    SetAnchoredPosition({});
    // With an inset of 10 in a parent 200 wide the size is 200 - 20 = 180, which leaves 10 free on
    // each side.
    sizeDelta = {-2.0f * inset, -2.0f * inset};
}

}  // namespace engine
