#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec2.h"
#include "engine/ui/Rect.h"

namespace engine {

// Root of a UI tree: it covers the whole screen and sets how canvas units map to pixels.
//
// Layout is authored for referenceResolution; on another screen the canvas scales by the
// width ratio, the height ratio, or a log-space blend of the two picked by matchWidthOrHeight
// (0 = width, 1 = height), so that the blend of a 2x wider and 2x taller screen is 2x, not 1.5x.
class Canvas : public Cloneable<Canvas> {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    // Clamped to 0..1 when used.
    float matchWidthOrHeight = 0.0f;
    // Higher draws on top and is hit first; equal orders keep scene order.
    int sortingOrder = 0;

    // A canvas drawn through a camera (its HUD) shows, and takes the pointer, only while that
    // camera is active and enabled; a view that turns the camera off for one of its own hides
    // the HUD with it. Null (the default) draws the canvas over everything, always.
    void SetRenderCamera(Camera* camera);
    Camera* RenderCamera() const { return m_renderCamera.Get(); }
    // Enabled, and its camera (if it has one) running.
    bool IsShown() const;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The screen in canvas units.
    Vec2 Size() const;
    // The canvas rect in canvas units: origin at the bottom-left of the screen.
    Rect CanvasRect() const;

    void VisitRefs(RefVisitor& v) override;

private:
    mutable bool m_warnedBadReference = false;
    bool m_drawnByCamera = false;
    Ref<Camera> m_renderCamera;
};

}  // namespace engine
