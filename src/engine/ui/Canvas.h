#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Vec2.h"
#include "engine/ui/Rect.h"

namespace engine {

class World;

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

    // A canvas that presents a camera's picture (a full-screen view of a model, say): while
    // that camera is active and enabled, the canvas shows the camera's view behind its own
    // elements and covers every canvas sorted below it, which then neither draw nor take the
    // pointer. Null (the default): an ordinary canvas.
    void SetViewCamera(Camera* camera) { m_viewCamera = camera; }
    Camera* ViewCamera() const { return m_viewCamera.Get(); }
    // Enabled, on an object active in the hierarchy, with its view camera running.
    bool PresentsCameraView() const;
    // The lowest sorting order that is not covered by a canvas presenting a camera view, in
    // the current scenes of `world`; INT_MIN when nothing covers.
    static int LowestUncoveredOrder(const World& world);
    // The camera whose picture the topmost canvas presenting a camera view shows, in the
    // current scenes of `world`: the 3D view is drawn through it, whichever camera is main.
    // Null when no canvas presents one.
    static Camera* PresentedCamera(const World& world);

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The screen in canvas units.
    Vec2 Size() const;
    // The canvas rect in canvas units: origin at the bottom-left of the screen.
    Rect CanvasRect() const;

    // The view camera is set through SetViewCamera and follows a copy like any field.
    static constexpr auto Fields() {
        return std::tuple{MakeField("referenceResolution", &Canvas::referenceResolution),
                          MakeField("matchWidthOrHeight", &Canvas::matchWidthOrHeight),
                          MakeField("sortingOrder", &Canvas::sortingOrder),
                          MakeField("viewCamera", &Canvas::m_viewCamera)};
    }

private:
    mutable bool m_warnedBadReference = false;
    Ref<Camera> m_viewCamera;
};

}  // namespace engine
