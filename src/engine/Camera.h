#pragma once

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Vec2.h"
#include "engine/Vec3.h"
#include "engine/physics/RaycastHit.h"

namespace engine {

class World;

// A perspective camera that renders the scene from its object's transform.
class Camera : public Cloneable<Camera> {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.55f, 0.75f, 0.95f, 1.0f};

    static constexpr auto Fields() {
        return std::tuple{MakeField("fieldOfView", &Camera::fieldOfView, 1, 179),
                          MakeField("nearClip", &Camera::nearClip, 1e-4, 1e6),
                          MakeField("farClip", &Camera::farClip, 1e-3, 1e7),
                          MakeField("clearColor", &Camera::clearColor)};
    }

    // The scene's main camera is the one whose object carries this tag: renderers draw
    // through it and billboards face it.
    static constexpr const char* MainTag = "MainCamera";
    // The active camera tagged MainTag in the world's scenes, or null.
    static Camera* Main(const World& world);

    // The ray from the camera through a screen pixel (0,0 bottom-left, y up), starting at the
    // camera's position; the size is Screen::Width() × Screen::Height().
    Ray ScreenPointToRay(const Vec2& screenPixels) const;
    // x, y in pixels (y up); z is the distance along the view direction (negative: behind).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
};

}  // namespace engine
