/*
 * Builds the matrices that carry world points into clip space, for a perspective camera and for a
 * directional light. Both start from LookFrame and multiply a projection in front of it. The
 * constructor does this once and stores the result, which ToScreen reads for each point.
 */
#include "render/ViewMatrices.h"

#include <cmath>
#include <numbers>

#include "engine/Camera.h"
#include "engine/SceneObject.h"

namespace render {

namespace {
// World to a frame with the given axes and origin (rows of the inverse rotation).
Mat4 LookFrame(const engine::Vec3& origin, const engine::Vec3& right, const engine::Vec3& up,
               const engine::Vec3& forward) {
    // Each row gives Dot(axis, point - origin), so the origin maps to zero. The axes must be
    // perpendicular unit vectors, or the rows are not an inverse rotation.
    Mat4 v;
    const engine::Vec3 axes[3] = {right, up, forward};
    for (int row = 0; row < 3; ++row) {
        v.At(row, 0) = axes[row].x;
        v.At(row, 1) = axes[row].y;
        v.At(row, 2) = axes[row].z;
        v.At(row, 3) = -engine::Vec3::Dot(axes[row], origin);
    }
    return v;
}
}  // namespace

ViewMatrices::ViewMatrices(const engine::Vec3& position, const engine::Quat& rotation,
                           float fovDegrees, float nearClip, float farClip, float aspect)
    : m_position(position), m_rotation(rotation) {
    m_view = LookFrame(position, Right(), Up(), Forward());
    const float t = std::tan(fovDegrees * 0.5f * std::numbers::pi_v<float> / 180.0f);
    // These floors keep the divisions below finite: near 0 and far 0 become 0.0001 and 0.0011, and
    // a zero aspect becomes 1.
    const float n = nearClip > 1e-4f ? nearClip : 1e-4f;
    const float f = farClip > n + 1e-3f ? farClip : n + 1e-3f;
    const float a = aspect > 1e-6f ? aspect : 1.0f;
    Mat4 p;
    for (float& x : p.m) {
        x = 0;
    }
    p.At(0, 0) = 1.0f / (t * a);
    p.At(1, 1) = 1.0f / t;
    // With near 1 and far 3 the terms are 2 and -3: z = 1 gives -1 / 1 = -1, z = 3 gives 3 / 3 =
    // 1.
    p.At(2, 2) = (f + n) / (f - n);
    p.At(2, 3) = -2.0f * f * n / (f - n);
    p.At(3, 2) = 1.0f;
    m_projection = p;
    m_viewProjection = m_projection * m_view;
}

ViewMatrices ViewMatrices::Of(const engine::Camera& camera, float aspect) {
    engine::Vec3 position;
    engine::Quat rotation;
    // A camera without an owner has no transform to read and uses the default position and
    // rotation.
    if (camera.Owner()) {
        const engine::Transform& t = camera.GetTransform();
        position = t.Position();
        rotation = t.Rotation();
    }
    return ViewMatrices(position, rotation, camera.fieldOfView, camera.nearClip, camera.farClip,
                        aspect);
}

engine::Vec3 ViewMatrices::ToScreen(const engine::Vec3& world, float width, float height) const {
    float clip[4];
    m_viewProjection.TransformHomogeneous(world, clip);
    // Keeps the sign while avoiding a division by zero. The returned z is the untouched w,
    // negative for points behind the camera.
    const float w = std::fabs(clip[3]) < 1e-6f ? std::copysign(1e-6f, clip[3]) : clip[3];
    return {(clip[0] / w + 1.0f) * 0.5f * width, (clip[1] / w + 1.0f) * 0.5f * height, clip[3]};
}

Mat4 ViewMatrices::LightViewProjection(const engine::Vec3& direction, const engine::Vec3& centre,
                                       float halfExtent) {
    engine::Vec3 forward = direction.Normalized();
    engine::Vec3 helper =
        std::fabs(forward.y) > 0.99f ? engine::Vec3::Forward() : engine::Vec3::Up();
    // The helper must not run parallel to the direction, or this cross product vanishes; steep
    // lights therefore use Forward.
    engine::Vec3 right = engine::Vec3::Cross(helper, forward).Normalized();
    engine::Vec3 up = engine::Vec3::Cross(forward, right);
    // The eye sits this far back, so the centre lands at depth 0. For half-size 10, the box spans
    // 10 to 30 along the view and maps to -0.5 to 0.5.
    const float depth = halfExtent * 2.0f;
    Mat4 view = LookFrame(centre - forward * depth, right, up, forward);
    Mat4 ortho;
    ortho.At(0, 0) = 1.0f / halfExtent;
    ortho.At(1, 1) = 1.0f / halfExtent;
    // z from 0 (the eye) to 2 * depth maps to [-1, 1].
    ortho.At(2, 2) = 1.0f / depth;
    ortho.At(2, 3) = -1.0f;
    return ortho * view;
}

}  // namespace render
