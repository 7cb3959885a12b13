#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"

namespace engine {

float Canvas::ScaleFactor() const {
    if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) {
        if (!m_warnedBadReference) {
            m_warnedBadReference = true;
            Log::Warning("Canvas '" + (Owner() ? Owner()->Name() : std::string("?")) +
                         "' has a non-positive reference resolution; it is drawn at scale 1");
        }
        return 1.0f;
    }
    Vec2 screen = Screen::Size();
    float match =
        std::isnan(matchWidthOrHeight) ? 0.0f : std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    float logWidth = std::log2(screen.x / referenceResolution.x);
    float logHeight = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match);
}

void Canvas::SetRenderCamera(Camera* camera) {
    m_drawnByCamera = camera != nullptr;
    m_renderCamera = camera;
}

bool Canvas::IsShown() const {
    if (!Enabled()) {
        return false;
    }
    if (!m_drawnByCamera) {
        return true;
    }
    // A camera that is gone draws nothing either.
    const Camera* camera = m_renderCamera.Get();
    return camera && camera->Enabled() && camera->GetSceneObject().ActiveInHierarchy();
}

void Canvas::VisitRefs(RefVisitor& v) {
    v(m_renderCamera);
}

Vec2 Canvas::Size() const {
    return Screen::Size() / ScaleFactor();
}

Rect Canvas::CanvasRect() const {
    Vec2 size = Size();
    return {0.0f, 0.0f, size.x, size.y};
}

}  // namespace engine
