/*
 * Checks matrix composition against the engine's own transform hierarchy, and normal matrices
 * against plain geometry. The first test multiplies local matrices from the root down and compares
 * mapped points with Transform. The second maps a face's normal and edges separately and expects
 * them to stay perpendicular, then uses the determinant's sign to detect mirroring.
 */
#include "render/Mat4.h"

#include <gtest/gtest.h>

#include "engine/SceneObject.h"

namespace {

using engine::Vec3;
using render::Mat4;

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The renderer composes the local matrices down the tree; that must place points exactly
// where Transform does, non-uniform scales under rotated parents included.
TEST(Mat4, ComposedLocalMatricesMatchTheTransformHierarchy) {
    auto root = engine::SceneObject::Create("Root");
    root->GetTransform().SetLocalPosition({1, 2, 3});
    root->GetTransform().SetLocalEulerAngles({10, 200, -30});
    root->GetTransform().SetLocalScale({2, 0.5f, 1.5f});
    engine::SceneObject& child = root->AddChild(engine::SceneObject::Create("Child"));
    child.GetTransform().SetLocalPosition({0, 1.9f, -0.4f});
    child.GetTransform().SetLocalEulerAngles({45, 0, 90});
    child.GetTransform().SetLocalScale({0.5f, 0.35f, 3});

    Mat4 world;
    for (const engine::Transform* t : {&root->GetTransform(), &child.GetTransform()}) {
        // The parent stands on the left, so a point goes through the child's matrix first and the
        // root's last. Swapping the factors would give a different place as soon as rotation or
        // uneven scale is involved.
        world = world * Mat4::Trs(t->LocalPosition(), t->LocalRotation(), t->LocalScale());
    }
    for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0.3f, -2, 5}, Vec3{-1, 1, -1}}) {
        ExpectNear(world.TransformPoint(p), child.GetTransform().TransformPoint(p));
    }
}

TEST(Mat4, NormalMatrixKeepsNormalsPerpendicularUnderUnevenScale) {
    const Mat4 m = Mat4::Trs({0, 0, 0}, engine::Quat::Euler(0, 30, 20), {4, 1, 0.5f});
    float n[9];
    m.NormalMatrix(n);
    // A slanted face: its normal and two edges in it.
    const Vec3 normal = Vec3{1, 1, 0}.Normalized();
    const Vec3 edges[] = {{1, -1, 0}, {0, 0, 1}};
    // The nine values are stored column by column, so a row of the product uses indices 0, 3, 6
    // and so on.
    const Vec3 mapped{n[0] * normal.x + n[3] * normal.y + n[6] * normal.z,
                      n[1] * normal.x + n[4] * normal.y + n[7] * normal.z,
                      n[2] * normal.x + n[5] * normal.y + n[8] * normal.z};
    for (const Vec3& e : edges) {
        // Before rotation, scale (4, 1) turns edge (1, -1) into (4, -1). A normal scaled the same
        // way, (4, 1), would give 16 - 1 = 15; scaled inversely, (0.25, 1), it gives 0.
        EXPECT_NEAR(Vec3::Dot(mapped, m.TransformDirection(e)), 0.0f, 1e-4f);
    }
    // The scales multiply to 4 * 1 * 0.5 = 2, and rotation leaves that unchanged. One negative
    // scale flips the sign, which marks a mirrored matrix.
    EXPECT_GT(m.Determinant3(), 0.0f);
    EXPECT_LT(Mat4::Trs({}, engine::Quat::Identity(), {-1, 1, 1}).Determinant3(), 0.0f);
}

}  // namespace
