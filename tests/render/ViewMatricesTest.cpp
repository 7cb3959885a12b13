/*
 * Checks that the matrices used for drawing agree with the camera's own screen math, that depth
 * fills the range from -1 to 1, and that the light's matrix takes in the area around its centre.
 * Where a test needs values from before the perspective divide, it reads four clip values, with
 * the divisor last.
 */
#include "render/ViewMatrices.h"

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Quat.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"

namespace {

using engine::Vec3;
using render::ViewMatrices;

class ViewMatricesTest : public ::testing::Test {
protected:
    // The resolution is global state. Resetting it here also works after a failed assertion and
    // keeps it from leaking into the next test.
    void TearDown() override { engine::Screen::Reset(); }
};

// The drawn picture must put every point where the touch ray math thinks it is.
TEST_F(ViewMatricesTest, AgreesWithTheCameraOnWhereWorldPointsLand) {
    struct Case {
        Vec3 position;
        Vec3 euler;
        float fov;
        int width;
        int height;
    };
    const Case cameras[] = {
        {{0, 14, -15}, {45, 0, 0}, 60, 540, 960},      // the gameplay camera, portrait
        {{0, 16, -12}, {55, 0, 0}, 60, 1080, 1920},    // the battle camera
        {{3, 1.6f, -205}, {8, 180, 0}, 45, 960, 540},  // the unlock model camera, landscape
        {{-2, 5, 4}, {20, -70, 12}, 75, 800, 800},     // rolled and turned
    };
    const Vec3 points[] = {{0, 0, 0}, {5, 0, 10}, {-6, 2, -3}, {0.5f, 1.8f, -200}, {2, -1, 7}};
    for (const Case& c : cameras) {
        // WorldToScreenPoint takes no size and relies on this global one, while the matrices get
        // theirs as arguments. Both must describe the same screen or the points cannot match.
        engine::Screen::SetResolution(c.width, c.height);
        auto object = engine::SceneObject::Create("Camera");
        object->GetTransform().SetLocalPosition(c.position);
        object->GetTransform().SetLocalEulerAngles(c.euler);
        auto& camera = object->AddComponent<engine::Camera>();
        camera.fieldOfView = c.fov;
        const ViewMatrices view =
            ViewMatrices::Of(camera, static_cast<float>(c.width) / static_cast<float>(c.height));
        for (const Vec3& p : points) {
            const Vec3 expected = camera.WorldToScreenPoint(p);
            if (expected.z < camera.nearClip) {
                continue;  // behind or too near: not drawn
            }
            const Vec3 got =
                view.ToScreen(p, static_cast<float>(c.width), static_cast<float>(c.height));
            EXPECT_NEAR(got.x, expected.x, 0.05f);
            EXPECT_NEAR(got.y, expected.y, 0.05f);
            EXPECT_NEAR(got.z, expected.z, 1e-3f);
        }
    }
}

TEST_F(ViewMatricesTest, DepthRunsFromMinusOneAtNearToOneAtFar) {
    const ViewMatrices view({1, 2, 3}, engine::Quat::Euler(30, 40, 0), 60, 0.5f, 200, 0.75f);
    // The first element spells out std::pair to give the list a type to deduce; the second
    // converts to it.
    for (auto [distance, ndc] : {std::pair{0.5f, -1.0f}, {200.0f, 1.0f}}) {
        float clip[4];
        view.ViewProjection().TransformHomogeneous(view.Position() + view.Forward() * distance,
                                                   clip);
        // The divisor equals the distance along the view direction, so clip depth has to be -0.5
        // at the near distance 0.5 and 200 at the far distance 200.
        EXPECT_NEAR(clip[2] / clip[3], ndc, 1e-4f) << distance;
        EXPECT_NEAR(clip[3], distance, 1e-3f);
    }
}

TEST_F(ViewMatricesTest, LightViewCoversItsBoxFromTheLightSide) {
    const Vec3 direction = Vec3{-0.45f, -1.0f, 0.55f}.Normalized();
    const Vec3 centre{0, 0, 2};
    // The longest offset tested below, (6.9, 0, 6.9), is about 9.76 from the centre, inside the
    // reach of 10 whatever way the light is turned.
    const render::Mat4 light = ViewMatrices::LightViewProjection(direction, centre, 10);
    // Points within the box's reach land inside the map, whichever way they lie from its
    // centre, and the depth grows along the light.
    for (const Vec3& offset : {Vec3{6.9f, 0, 6.9f}, Vec3{-6, 3, -6}, Vec3{0, 9.5f, 0},
                               Vec3{-9.5f, 0, 0}, Vec3{0, -2, 9.5f}}) {
        float clip[4];
        light.TransformHomogeneous(centre + offset, clip);
        // Compared without dividing by clip[3], as suits a parallel projection, where that value
        // is 1.
        EXPECT_LE(std::abs(clip[0]), 1.0f);
        EXPECT_LE(std::abs(clip[1]), 1.0f);
        EXPECT_GT(clip[2], -1.0f);
        EXPECT_LT(clip[2], 1.0f);
    }
    float nearer[4], farther[4];
    // One unit against the light must come out nearer than one unit along it; swapped depths would
    // invert every shadow comparison.
    light.TransformHomogeneous(centre - direction, nearer);
    light.TransformHomogeneous(centre + direction, farther);
    EXPECT_LT(nearer[2], farther[2]);
}

}  // namespace
