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

Rect RectTransform::WorldRect() const {
    if (!Owner()) {
        return {};
    }
    // Up to the canvas, then back down through each level's frame.
    std::vector<const SceneObject*> chain;
    const Canvas* canvas = nullptr;
    for (const SceneObject* o = Owner(); o; o = o->Parent()) {
        if ((canvas = o->GetComponent<Canvas>())) {
            break;
        }
        chain.push_back(o);
    }
    RectFrame frame = RectFrame::ForCanvas(canvas ? canvas->Size() : Screen::Size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        frame = frame.Child(**it);
    }
    return frame.ToCanvas();
}

Rect RectTransform::ScreenRect() const {
    const Canvas* canvas = GetCanvas();
    return WorldRect().Scaled(canvas ? canvas->ScaleFactor() : 1.0f);
}

void RectTransform::SetStretch(float inset) {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {};
    sizeDelta = {-2.0f * inset, -2.0f * inset};
}

}  // namespace engine
