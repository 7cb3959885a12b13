#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "PhysicsFixture.h"
#include "engine/Quat.h"
#include "engine/physics/Physics.h"

using engine::Physics;
using engine::Quat;
using engine::RaycastHit;
using engine::SceneObject;
using engine::Transform;
using engine::Vec3;
using enginetest::BodyKind;

namespace {

// The physics world reads a collider's transform again only when it changed: every way of
// changing one, directly or from above, must reach the simulation. Each case builds
// Root (at the origin) > Arm (at x = 2) > a static 1-unit box at the arm's origin, lets the
// physics world read them, changes something, and looks for the box from above.
struct Change {
    const char* name;
    std::function<void(SceneObject& root, SceneObject& arm, SceneObject& box, SceneObject& other)>
        apply;
    Vec3 expectedCenter;  // where the box is afterwards
    float expectedTop;    // the y of its top face
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsFollowsTransformsTest : public enginetest::PhysicsFixture {
protected:
    // Whether a ray straight down onto (x, z) hits `box`, and at which height.
    bool HitsFromAbove(const SceneObject& box, float x, float z, float& y) {
        RaycastHit hit;
        if (!Physics::Raycast(Vec3{x, 50, z}, Vec3{0, -1, 0}, hit, 100) ||
            &hit.collider->GetSceneObject() != &box) {
            return false;
        }
        y = hit.point.y;
        return true;
    }
};

class PhysicsFollowsTransforms : public PhysicsFollowsTransformsTest,
                                 public ::testing::WithParamInterface<Change> {};

TEST_P(PhysicsFollowsTransforms, TheBoxIsWhereItsTransformSays) {
    const Change& c = GetParam();
    SceneObject& root = world->Add(SceneObject::Create("Root"));
    auto armOwned = SceneObject::Create("Arm");
    armOwned->GetTransform().SetLocalPosition({2, 0, 0});
    SceneObject& arm = root.AddChild(std::move(armOwned));
    auto boxOwned = SceneObject::Create("Box");
    boxOwned->AddComponent<engine::BoxCollider>().size = {1, 1, 1};
    SceneObject& box = arm.AddChild(std::move(boxOwned));
    auto otherOwned = SceneObject::Create("Other");
    otherOwned->GetTransform().SetLocalPosition({-6, 0, 0});
    SceneObject& other = world->Add(std::move(otherOwned));

    // Several steps with nothing moving: the box is read once, then left alone.
    Steps(3);
    float y = 0;
    ASSERT_TRUE(HitsFromAbove(box, 2, 0, y));

    c.apply(root, arm, box, other);
    Steps(2);
    ASSERT_TRUE(HitsFromAbove(box, c.expectedCenter.x, c.expectedCenter.z, y));
    EXPECT_NEAR(y, c.expectedTop, 1e-4f);
    if (std::abs(c.expectedCenter.x - 2) > 1.5f || std::abs(c.expectedCenter.z) > 1.5f) {
        EXPECT_FALSE(HitsFromAbove(box, 2, 0, y)) << "still seen where it was";
    }

    // A second change after the physics world read the first: it must be seen as well.
    Transform& top = box.GetTransform().Root();
    top.SetLocalPosition(top.LocalPosition() + Vec3{0, 0, 10});
    Steps(1);
    ASSERT_TRUE(HitsFromAbove(box, c.expectedCenter.x, c.expectedCenter.z + 10, y));
    EXPECT_NEAR(y, c.expectedTop, 1e-4f);
}

const Change Changes[] = {
    {"RootMoved",
     [](SceneObject& root, SceneObject&, SceneObject&, SceneObject&) {
         root.GetTransform().SetLocalPosition({0, 3, 4});
     },
     {2, 3, 4},
     3.5f},
    {"RootMovedWithNothingRead",
     [](SceneObject& root, SceneObject& arm, SceneObject&, SceneObject&) {
         // The arm's pose forgotten first, so a move of the root finds nothing kept below.
         arm.GetTransform().SetLocalPosition({2, 0, 0.001f});
         arm.GetTransform().SetLocalPosition({2, 0, 0});
         root.GetTransform().SetLocalPosition({0, 0, 5});
     },
     {2, 0, 5},
     0.5f},
    {"ArmTurned",
     [](SceneObject&, SceneObject& arm, SceneObject& box, SceneObject&) {
         box.GetTransform().SetLocalPosition({3, 0, 0});
         arm.GetTransform().SetLocalRotation(Quat::Euler({0, 90, 0}));
     },
     {2, 0, -3},
     0.5f},
    {"RootTurned",
     [](SceneObject& root, SceneObject&, SceneObject&, SceneObject&) {
         root.GetTransform().SetLocalRotation(Quat::Euler({0, 180, 0}));
     },
     {-2, 0, 0},
     0.5f},
    {"ArmRescaled",
     [](SceneObject&, SceneObject& arm, SceneObject&, SceneObject&) {
         arm.GetTransform().SetLocalScale({1, 4, 1});
     },
     {2, 0, 0},
     2.0f},
    {"RootRescaled",
     [](SceneObject& root, SceneObject&, SceneObject&, SceneObject&) {
         root.GetTransform().SetLocalScale({2, 2, 2});
     },
     {4, 0, 0},
     1.0f},
    {"ReparentedKeepingLocalPose",
     [](SceneObject&, SceneObject&, SceneObject& box, SceneObject& other) {
         box.GetTransform().SetParent(&other.GetTransform(), false);
     },
     {-6, 0, 0},
     0.5f},
    {"ReparentedThenParentMoved",
     [](SceneObject&, SceneObject&, SceneObject& box, SceneObject& other) {
         box.GetTransform().SetParent(&other.GetTransform(), true);
         other.GetTransform().SetLocalPosition({-6, 0, -4});
     },
     {2, 0, -4},
     0.5f},
    {"MovedWhileInactive",
     [](SceneObject&, SceneObject& arm, SceneObject& box, SceneObject&) {
         box.SetActive(false);
         arm.GetTransform().SetLocalPosition({2, 0, 6});
         box.SetActive(true);
     },
     {2, 0, 6},
     0.5f},
    {"ArmMovedWhileInactive",
     [](SceneObject&, SceneObject& arm, SceneObject&, SceneObject&) {
         arm.SetActive(false);
         arm.GetTransform().SetLocalPosition({2, 1, -6});
         arm.SetActive(true);
     },
     {2, 1, -6},
     1.5f},
    {"BoxSetInWorldSpace",
     [](SceneObject&, SceneObject&, SceneObject& box, SceneObject&) {
         box.GetTransform().SetPosition({-3, 0, 3});
     },
     {-3, 0, 3},
     0.5f},
};

INSTANTIATE_TEST_SUITE_P(Paths, PhysicsFollowsTransforms, ::testing::ValuesIn(Changes),
                         [](const auto& info) { return std::string(info.param.name); });

// A body resting on the ground is not read again while nothing moves it; a teleport by game
// code after that must still reach the simulation.
TEST_F(PhysicsFollowsTransformsTest, RestingBodyTeleported) {
    Ground();
    SceneObject& crate = Box("Crate", {0, 0.5f, 0});
    Steps(120);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.05f);
    crate.GetTransform().SetPosition({5, 0.5f, 5});
    Steps(1);
    float y = 0;
    ASSERT_TRUE(HitsFromAbove(crate, 5, 5, y));
    EXPECT_FALSE(HitsFromAbove(crate, 0, 0, y));
    EXPECT_NEAR(crate.GetTransform().Position().x, 5, 0.05f);
}

}  // namespace
