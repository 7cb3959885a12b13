/*
 * Computes the canvas scale from the screen size and finds which canvases are covered by a camera
 * view. Size and CanvasRect derive from ScaleFactor on each call, so they follow a screen resize
 * without any update step. The two static searches walk the whole world and share
 * PresentsCameraView as their test.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/World.h"

namespace engine {

float Canvas::ScaleFactor() const {
    // Written as a negated comparison so that NaN is caught along with zero and negatives.
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) {
        if (!m_warnedBadReference) {
            m_warnedBadReference = true;
            Log::Warning("Canvas '" + (Owner() ? Owner()->Name() : std::string("?")) +
                         "' has a non-positive reference resolution; it is drawn at scale 1");
        }
        return 1.0f;
    }
    Vec2 screen = Screen::Size();
    // std::clamp would let NaN through, so it is replaced by 0, matching the width.
    float match =
        std::isnan(matchWidthOrHeight) ? 0.0f : std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    // For a 1080x1920 reference on a 2160x1920 screen, the logs are 1 and 0; a match of 0.5 gives
    // 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

bool Canvas::PresentsCameraView() const {
    const Camera* camera = m_viewCamera.Get();
    return Enabled() && Owner() && Owner()->ActiveInHierarchy() && camera && camera->Enabled() &&
           camera->GetSceneObject().ActiveInHierarchy();
}

int Canvas::LowestUncoveredOrder(const World& world) {
    int lowest = std::numeric_limits<int>::min();
    world.ForEachLiveObject([&lowest](SceneObject& o) {
        if (const Canvas* canvas = o.GetComponent<Canvas>();
            canvas && canvas->sortingOrder > lowest && canvas->PresentsCameraView()) {
            lowest = canvas->sortingOrder;
        }
    });
    return lowest;
}

Camera* Canvas::PresentedCamera(const World& world) {
    const Canvas* top = nullptr;
    world.ForEachLiveObject([&top](SceneObject& o) {
        if (const Canvas* canvas = o.GetComponent<Canvas>();
            canvas && (!top || canvas->sortingOrder > top->sortingOrder) &&
            canvas->PresentsCameraView()) {
            top = canvas;
        }
    });
    // PresentsCameraView has already required a camera, so a top canvas has one to return.
    return top ? top->ViewCamera() : nullptr;
}

Vec2 Canvas::Size() const {
    // Matching the width of a 1080 reference, a 2160x4800 screen has scale 2 and measures
    // 1080x2400 units.
    return Screen::Size() / ScaleFactor();
}

Rect Canvas::CanvasRect() const {
    Vec2 size = Size();
    return {0.0f, 0.0f, size.x, size.y};
}

}  // namespace engine
