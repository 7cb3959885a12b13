/*
 * Converts between screen pixels and world space. Both conversions build a fresh View from the
 * camera's transform, its field of view and the screen size, then apply the same perspective
 * mapping in opposite directions.
 */
#include "engine/Camera.h"

#include <cmath>
#include <numbers>

#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/World.h"

namespace engine {

Camera* Camera::Main(const World& world) {
    SceneObject* tagged = world.FindWithTag(MainTag);
    return tagged ? tagged->GetComponent<Camera>() : nullptr;
}

namespace {

struct View {
    Vec3 position;
    Quat rotation;
    float tanHalfFov;
    float aspect;
    float width;
    float height;
};

View ViewOf(const Camera& camera) {
    View v;
    if (camera.Owner()) {
        const Transform& t = camera.GetTransform();
        v.position = t.Position();
        v.rotation = t.Rotation();
    }
    // Half the view height at distance 1: the default 60 degrees gives tan(30 degrees), about
    // 0.577.
    v.tanHalfFov = std::tan(camera.fieldOfView * 0.5f * std::numbers::pi_v<float> / 180.0f);
    v.width = static_cast<float>(Screen::Width());
    v.height = static_cast<float>(Screen::Height());
    v.aspect = v.width / v.height;
    return v;
}

}  // namespace

Ray Camera::ScreenPointToRay(const Vec2& screenPixels) const {
    View v = ViewOf(*this);
    // Maps 0..width to -1..1: pixel 600 of 800 gives 0.5.
    float nx = screenPixels.x / v.width * 2.0f - 1.0f;
    float ny = screenPixels.y / v.height * 2.0f - 1.0f;
    Vec3 local{nx * v.tanHalfFov * v.aspect, ny * v.tanHalfFov, 1.0f};
    return Ray{v.position, (v.rotation * local).Normalized()};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    View v = ViewOf(*this);
    Vec3 local = v.rotation.Inverse() * (world - v.position);
    // On the camera's plane the projection has no finite answer; keep it finite.
    float z = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
    float nx = local.x / (z * v.tanHalfFov * v.aspect);
    float ny = local.y / (z * v.tanHalfFov);
    // The unadjusted local.z is returned, so its sign still tells front from behind; for a point
    // behind, x and y come out mirrored.
    return {(nx + 1.0f) * 0.5f * v.width, (ny + 1.0f) * 0.5f * v.height, local.z};
}

}  // namespace engine
