/*
 * Checks the camera's two mappings, from pixel to ray and from world point to screen, against
 * directions worked out by hand and against each other. The fixture puts one camera into a world,
 * and each test sets the screen size before it asks for anything, because both mappings depend on
 * it. Most checks send a pixel out as a ray, pick a point on that ray and expect the same pixel
 * back.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <numbers>

#include "../../support/ExpectNear.h"
#include "engine/Camera.h"
#include "engine/Screen.h"
#include "engine/World.h"

using engine::Camera;
using engine::Quat;
using engine::SceneObject;
using engine::Screen;
using engine::Vec2;
using engine::Vec3;

namespace {

class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        auto o = SceneObject::Create("Camera");
        o->AddComponent<Camera>();
        // The world owns the object from here on; the fixture keeps plain pointers that are good
        // as long as the world is.
        object = &world.Add(std::move(o));
        camera = object->GetComponent<Camera>();
    }
    // The resolution is global state and would otherwise leak into the next test.
    ~CameraTest() override { Screen::Reset(); }

    void Place(const Vec3& position, const Vec3& euler) {
        object->GetTransform().SetPosition(position);
        object->GetTransform().SetEulerAngles(euler);
    }

    engine::World world;
    SceneObject* object = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, CentreRayIsForwardAndMapsBack) {
    Screen::SetResolution(1080, 1920);
    Place({1, 12, -8}, {50, 20, 0});
    Vec2 centre{540, 960};
    engine::Ray ray = camera->ScreenPointToRay(centre);
    ExpectNear(ray.origin, object->GetTransform().Position(), 1e-5f);
    ExpectNear(ray.direction, object->GetTransform().Forward(), 1e-5f);
    Vec3 screen = camera->WorldToScreenPoint(ray.GetPoint(7));
    EXPECT_NEAR(screen.x, 540, 1e-2f);
    EXPECT_NEAR(screen.y, 960, 1e-2f);
    EXPECT_NEAR(screen.z, 7, 1e-4f) << "z is the distance along the view direction";
}

struct CornerCase {
    const char* name;
    Vec2 pixel;
    Vec3 localDirection;  // before normalising, at fov 60 and aspect 2
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

class CameraCorners : public CameraTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(CameraCorners, RaysThroughScreenCornersFollowFovAndAspect) {
    const CornerCase& c = GetParam();
    // The pixels and directions in the cases hold only for this size, with its aspect of 2, and
    // the field of view set below.
    Screen::SetResolution(1000, 500);
    camera->fieldOfView = 60;
    Place({0, 0, 0}, {0, 0, 0});
    engine::Ray ray = camera->ScreenPointToRay(c.pixel);
    ExpectNear(ray.direction, c.localDirection.Normalized(), 1e-5f);
    // Turned and moved, the same pixel gives the same ray in the camera's frame.
    Place({3, -2, 5}, {10, -35, 0});
    ray = camera->ScreenPointToRay(c.pixel);
    ExpectNear(ray.direction, object->GetTransform().Rotation() * c.localDirection.Normalized(),
               1e-5f);
    Vec3 back = camera->WorldToScreenPoint(ray.GetPoint(12));
    EXPECT_NEAR(back.x, c.pixel.x, 1e-2f);
    EXPECT_NEAR(back.y, c.pixel.y, 1e-2f);
    EXPECT_GT(back.z, 0);
}

// Half the height of the view at depth 1 for a vertical field of view of 60 degrees, about 0.577.
// Half the width is twice that at aspect 2. Pixel 250 of 1000 lies halfway from the centre to the
// left edge, hence -T in QuarterAcross.
const float T = std::tan(30.0f * std::numbers::pi_v<float> / 180.0f);

INSTANTIATE_TEST_SUITE_P(Corners, CameraCorners,
                         ::testing::Values(CornerCase{"BottomLeft", {0, 0}, {-2 * T, -T, 1}},
                                           CornerCase{"BottomRight", {1000, 0}, {2 * T, -T, 1}},
                                           CornerCase{"TopLeft", {0, 500}, {-2 * T, T, 1}},
                                           CornerCase{"TopRight", {1000, 500}, {2 * T, T, 1}},
                                           CornerCase{"MiddleOfTopEdge", {500, 500}, {0, T, 1}},
                                           CornerCase{"QuarterAcross", {250, 250}, {-T, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, PointsBehindTheCameraHaveNegativeDepth) {
    Screen::SetResolution(1080, 1920);
    // A yaw of 90 degrees turns forward from +z to +x and right from +x to -z.
    Place({0, 0, 0}, {0, 90, 0});  // looking along +x
    // The depth keeps its sign, which is how a caller can tell a point behind the camera from one
    // ahead.
    EXPECT_NEAR(camera->WorldToScreenPoint({-4, 0, 0}).z, -4, 1e-5f);
    Vec3 ahead = camera->WorldToScreenPoint({4, 0, 0});
    EXPECT_NEAR(ahead.z, 4, 1e-5f);
    EXPECT_NEAR(ahead.x, 540, 1e-2f);
    Vec3 above = camera->WorldToScreenPoint({4, 1, 0});
    EXPECT_GT(above.y, 960) << "y grows upward on screen";
    Vec3 left = camera->WorldToScreenPoint({4, 0, 1});
    EXPECT_LT(left.x, 540) << "+z is to the camera's left when it looks along +x";
}

}  // namespace
