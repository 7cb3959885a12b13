#pragma once

#include "engine/Quat.h"
#include "engine/Vec3.h"
#include "render/Mat4.h"

namespace engine {
class Camera;
}

namespace render {

// The view and projection of a perspective camera in the engine's frame (+x right, +y up, +z
// forward), the same mapping Camera::WorldToScreenPoint uses: view space keeps the camera's
// axes, so clip w is the distance along the view direction and the depth range [-1, 1] spans
// near to far. Pure math: no GL.
class ViewMatrices {
public:
    ViewMatrices() = default;
    ViewMatrices(const engine::Vec3& position, const engine::Quat& rotation, float fovDegrees,
                 float nearClip, float farClip, float aspect);
    // From a camera's object transform and lens; aspect is the target's width / height.
    static ViewMatrices Of(const engine::Camera& camera, float aspect);

    const Mat4& View() const { return m_view; }
    const Mat4& Projection() const { return m_projection; }
    const Mat4& ViewProjection() const { return m_viewProjection; }
    const engine::Vec3& Position() const { return m_position; }
    const engine::Quat& Rotation() const { return m_rotation; }
    engine::Vec3 Right() const { return m_rotation * engine::Vec3::Right(); }
    engine::Vec3 Up() const { return m_rotation * engine::Vec3::Up(); }
    engine::Vec3 Forward() const { return m_rotation * engine::Vec3::Forward(); }

    // Pixels of a width x height target (origin bottom-left, y up) and the view distance, as
    // Camera::WorldToScreenPoint reports them.
    engine::Vec3 ToScreen(const engine::Vec3& world, float width, float height) const;

    // An orthographic light view looking along `direction` at a box of half-size `halfExtent`
    // around `centre`; depth covers the box (and twice its size toward the light).
    static Mat4 LightViewProjection(const engine::Vec3& direction, const engine::Vec3& centre,
                                    float halfExtent);

private:
    engine::Vec3 m_position;
    engine::Quat m_rotation;
    Mat4 m_view;
    Mat4 m_projection;
    Mat4 m_viewProjection;
};

}  // namespace render
