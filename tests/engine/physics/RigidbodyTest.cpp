/*
 * Runs rigid bodies in a stepped physics world and checks where they end up, how fast they move
 * and which contact events they raise. Tests place objects, change transforms or body settings,
 * advance time with Steps and then compare the transform with the body, since data flows both
 * ways: simulated motion is written to the transform, and transforms set by game code move the
 * body. Expected values are mostly worked out by hand from the fixed time step. Two parameterised
 * suites cover frozen axes and force modes; the others cover kinematic bodies, rescaling, late
 * additions and colliders on child objects.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "PhysicsFixture.h"
#include "engine/Quat.h"
#include "engine/physics/RigidbodyConstraints.h"

using engine::ForceMode;
using engine::Quat;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;
using enginetest::BodyKind;

namespace {

class RigidbodyTest : public enginetest::PhysicsFixture {};

TEST_F(RigidbodyTest, FallingBoxComesToRestOnGround) {
    Ground();
    SceneObject& box = Box("Box", {0.3f, 3, -0.2f});
    Steps(10);
    EXPECT_LT(box.GetTransform().Position().y, 3.0f) << "gravity pulls it down";
    // The fall of 2.5 takes about 0.7 s, some 36 steps of 0.02 s, and the rest of the time lets
    // the box settle. A unit box on ground at y = 0 rests with its centre at 0.5.
    Steps(240);
    Vec3 p = box.GetTransform().Position();
    EXPECT_NEAR(p.y, 0.5f, 0.02f);
    EXPECT_NEAR(p.x, 0.3f, 1e-3f);
    EXPECT_NEAR(p.z, -0.2f, 1e-3f);
    EXPECT_LT(Body(box).Velocity().Magnitude(), 0.05f);
    // Compared exactly, not within a tolerance: the two positions must be the same value, not two
    // separately rounded ones.
    EXPECT_EQ(Body(box).Position(), p) << "the transform is written from the body";
}

TEST_F(RigidbodyTest, FreeFallMatchesGravityPerStep) {
    SceneObject& box = Box("Box", {0, 10, 0});
    Steps(50);
    // Semi-implicit Euler: v = g·n·dt, y = y0 + g·dt²·n(n+1)/2.
    const float g = -9.81f;
    EXPECT_NEAR(Body(box).Velocity().y, g * 50 * Step, 1e-3f);
    // With 50 steps of 0.02 s this is 10 - 9.81 * 0.0004 * 1275, about 4.997. The continuous
    // formula would give 5.095, far outside the tolerance, so the test pins down the integration
    // scheme too.
    EXPECT_NEAR(box.GetTransform().Position().y, 10 + g * Step * Step * 50 * 51 / 2, 1e-3f);
}

struct ConstraintCase {
    const char* name;
    // A bit mask of Freeze flags, handed to SetConstraints as it is.
    int constraints;
    bool tilted;        // starts turned 30 degrees about z, just above the ground
    Vec3 pushEachStep;  // force applied every step
    // True if the box should end more than 0.05 from its start; expectTurned likewise means more
    // than 1 degree of rotation.
    bool expectMoved;
    bool expectTurned;
};

void PrintTo(const ConstraintCase& c, std::ostream* os) {
    *os << c.name;
}

class RigidbodyConstraints : public RigidbodyTest,
                             public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(RigidbodyConstraints, FrozenAxesStayPut) {
    const ConstraintCase& c = GetParam();
    Ground();
    // Turned by 30 degrees, a unit box reaches 0.5 * (cos 30 + sin 30), about 0.683, below its
    // centre. From 1.2 it therefore falls about 0.52 before an edge touches, far enough to count
    // as moved even if it never tips.
    Vec3 start{0, c.tilted ? 1.2f : 3.0f, 0};
    SceneObject& box = Box("Box", start);
    Quat startRotation = Quat::Euler(0, 0, c.tilted ? 30.0f : 0.0f);
    box.GetTransform().SetRotation(startRotation);
    Body(box).SetConstraints(c.constraints);
    for (int i = 0; i < 150; ++i) {
        // A force acts for a single step, so a steady push has to be added again before each one.
        Body(box).AddForce(c.pushEachStep);
        Steps(1);
    }
    Vec3 p = box.GetTransform().Position();
    bool moved = Vec3::Distance(p, start) > 0.05f;
    bool turned = Quat::Angle(box.GetTransform().Rotation(), startRotation) > 1.0f;
    EXPECT_EQ(moved, c.expectMoved) << "at " << p.x << ", " << p.y << ", " << p.z;
    EXPECT_EQ(turned, c.expectTurned);
    // Holds for any mask that includes this bit, so combined masks are checked as well.
    if (c.constraints & engine::FreezePositionY) {
        EXPECT_EQ(p.y, start.y) << "a frozen axis does not drift at all";
    }
}

// The tilted pair differs only in the rotation lock: free, the box tips from 30 degrees onto a
// face; locked, it still falls but stays on its edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, RigidbodyConstraints,
    ::testing::Values(
        ConstraintCase{"NoneFalls", engine::ConstraintsNone, false, {}, true, false},
        ConstraintCase{"FrozenYDoesNotFall", engine::FreezePositionY, false, {}, false, false},
        ConstraintCase{
            "FrozenYStillSlidesSideways", engine::FreezePositionY, false, {5, 0, 0}, true, false},
        ConstraintCase{"TiltedBoxTipsFlat", engine::ConstraintsNone, true, {}, true, true},
        ConstraintCase{"FrozenRotationDoesNotTip", engine::FreezeRotation, true, {}, true, false},
        ConstraintCase{
            "FreezeAllIgnoresForce", engine::FreezeAll, false, {50, 50, 50}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ForceCase {
    const char* name;
    ForceMode mode;
    float mass;
    Vec3 force;
    // Only x and y of the two velocities are compared, so a case with a z component would need
    // further checks.
    Vec3 immediate;  // velocity right after the call
    Vec3 afterStep;  // after one step
};

void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << c.name;
}

class RigidbodyForces : public RigidbodyTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(RigidbodyForces, ChangeVelocityOnceByTheModesRule) {
    const ForceCase& c = GetParam();
    SceneObject& box = Box("Box", {0, 5, 0});
    Rigidbody& rb = Body(box);
    rb.useGravity = false;
    rb.mass = c.mass;
    // Gets the body into the simulation before the force is added, so the next step measures the
    // force alone.
    Steps(1);
    rb.AddForce(c.force, c.mode);
    // Read before any step, this separates the modes: Force and Acceleration wait for the step and
    // still show zero, while Impulse and VelocityChange act at once.
    Vec3 now = rb.Velocity();
    EXPECT_NEAR(now.x, c.immediate.x, 1e-5f);
    EXPECT_NEAR(now.y, c.immediate.y, 1e-5f);
    Steps(1);
    EXPECT_NEAR(rb.Velocity().x, c.afterStep.x, 1e-5f);
    EXPECT_NEAR(rb.Velocity().y, c.afterStep.y, 1e-5f);
    // A force left in place would keep adding up: the Force case would reach 0.4 in x after these
    // steps instead of staying at 0.1.
    Steps(3);
    EXPECT_NEAR(rb.Velocity().x, c.afterStep.x, 1e-5f) << "applied once, not every step";
    EXPECT_NEAR(rb.Velocity().y, c.afterStep.y, 1e-5f);
}

// Acceleration ignores mass, 10 * 0.02 = 0.2. Impulse divides by it, 10 / 2 = 5, and
// VelocityChange adds the vector unchanged.
INSTANTIATE_TEST_SUITE_P(
    Modes, RigidbodyForces,
    ::testing::Values(
        // F/m over one 0.02 s step: 10 / 2 × 0.02 = 0.1.
        ForceCase{"Force", ForceMode::Force, 2, {10, -4, 0}, {0, 0, 0}, {0.1f, -0.04f, 0}},
        ForceCase{"Acceleration", ForceMode::Acceleration, 2, {10, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}},
        ForceCase{"Impulse", ForceMode::Impulse, 2, {10, 0, 0}, {5, 0, 0}, {5, 0, 0}},
        ForceCase{
            "VelocityChange", ForceMode::VelocityChange, 2, {10, 3, 0}, {10, 3, 0}, {10, 3, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RigidbodyTest, KinematicFollowsTransformAndPushesDynamic) {
    Ground();
    SceneObject& pusher = Box("Pusher", {-3, 0.5f, 0}, BodyKind::Kinematic);
    SceneObject& crate = Box("Crate", {0, 0.5f, 0});
    Steps(20);
    // Drops the events from settling, so the list read later covers only the push.
    Take();
    for (int i = 0; i < 80; ++i) {
        // Worked out from the step index rather than accumulated, which keeps rounding from
        // building up over the 80 moves to x = 1.
        pusher.GetTransform().SetPosition({-3 + 0.05f * static_cast<float>(i + 1), 0.5f, 0});
        Steps(1);
        ASSERT_EQ(Body(pusher).Position(), pusher.GetTransform().Position())
            << "a kinematic body is where its transform says";
    }
    EXPECT_FLOAT_EQ(pusher.GetTransform().Position().x, 1.0f);
    EXPECT_FLOAT_EQ(pusher.GetTransform().Position().y, 0.5f) << "no gravity on kinematic";
    // The pusher's front face ends at 1.5, so a crate touching it has its centre near 2; 1.9
    // leaves room for slight overlap.
    EXPECT_GT(crate.GetTransform().Position().x, 1.9f) << "pushed ahead of the pusher";
    // 0.05 per 0.02 s step is 2.5 per second.
    EXPECT_NEAR(Body(pusher).Velocity().x, 2.5f, 1e-3f) << "its velocity is its motion";
    std::vector<std::string> events = Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "Crate:enter:Pusher"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "Pusher:enter:Ground"), events.end())
        << "kinematic against static is not reported";
}

// A kinematic body moved along (dragged, tweened) and then let go starts at rest: the motion it
// followed is not a velocity of its own. Carried over, it slid on for good where nothing stops it.
TEST_F(RigidbodyTest, KinematicBodyLetGoStartsAtRest) {
    // The second round also changes the scale just before the release, so a rebuilt shape must not
    // bring the old motion back.
    for (bool reshaped : {false, true}) {
        SCOPED_TRACE(reshaped ? "scaled as it is let go" : "let go");
        SceneObject& body = Box("Body", {0, 0.5f, 0}, BodyKind::Kinematic);
        Body(body).useGravity = false;
        for (int i = 0; i < 10; ++i) {
            // 0.3 per step is 15 per second, and the tenth move ends at x = 3.
            body.GetTransform().SetPosition({0.3f * static_cast<float>(i + 1), 0.5f, 0});
            Steps(1);
        }
        ASSERT_NEAR(Body(body).Velocity().x, 15.0f, 1e-3f) << "its velocity is its motion";
        if (reshaped) {
            body.GetTransform().SetLocalScale({1.2f, 1.2f, 1.2f});
        }
        Body(body).SetKinematic(false);
        // Had the 15 per second been kept, these 0.6 s would carry the body about 9 units away.
        Steps(30);
        EXPECT_LT(Body(body).Velocity().Magnitude(), 1e-4f);
        EXPECT_NEAR(body.GetTransform().Position().x, 3.0f, 1e-3f)
            << "it stays where it was let go";
        world->Destroy(&body);
        Steps(1);
    }
}

TEST_F(RigidbodyTest, TransformMovedByGameCodeTeleportsDynamicBody) {
    Ground();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    Steps(20);
    // Clears what is left of the contact motion, so the step after the move shows only one step of
    // gravity.
    Body(box).SetVelocity({0, 0, 0});
    box.GetTransform().SetPosition({4, 6, 0});
    Steps(1);
    Vec3 p = box.GetTransform().Position();
    EXPECT_NEAR(p.x, 4, 1e-4f);
    EXPECT_NEAR(p.y, 6 - 9.81f * Step * Step, 1e-3f) << "one step of fall from the new place";
}

TEST_F(RigidbodyTest, UnitGrowingFromZeroScaleLandsNormally) {
    Ground();
    SceneObject& unit = Box("Unit", {0, 0.5f, 0});
    unit.GetTransform().SetLocalScale({0, 0, 0});
    // Steps with a shape of no size at all; nothing computed meanwhile may leave a value that
    // spoils the later growth.
    Steps(3);
    for (int i = 1; i <= 20; ++i) {
        // Grows by 0.05 per step and reaches exactly full size on the twentieth.
        float s = static_cast<float>(i) / 20;
        unit.GetTransform().SetLocalScale({s, s, s});
        Steps(1);
    }
    Steps(100);
    Vec3 p = unit.GetTransform().Position();
    EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_NEAR(p.y, 0.5f, 0.03f) << "full-size box resting on the ground";
}

TEST_F(RigidbodyTest, ComponentsAddedToLiveObjectsJoin) {
    Ground();
    SceneObject& box = Box("Box", {0, 3, 0}, BodyKind::Static);
    Steps(10);
    EXPECT_EQ(box.GetTransform().Position().y, 3.0f) << "a static collider stays";
    // From here on the collider belongs to a moving body rather than staying fixed. The final
    // count of 1 also shows that the ground is not counted as a body.
    box.AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(box.GetTransform().Position().y, 0.5f, 0.02f);
    EXPECT_EQ(physics->BodyCount(), 1);
}

TEST_F(RigidbodyTest, PhysicsAddedAfterObjectsFindsThem) {
    // A second world, current while it lives; its physics comes after its objects.
    engine::World late;
    // The lambda is called on the spot, and the object it builds passes into the world's
    // ownership.
    late.Add([] {
        auto o = SceneObject::Create("Box");
        o->GetTransform().SetLocalPosition({0, 3, 0});
        o->AddComponent<engine::BoxCollider>();
        o->AddComponent<Rigidbody>();
        return o;
    }());
    auto& latePhysics = late.AddSubsystem<engine::PhysicsWorld>();
    // The objects were there before the subsystem, so this step must find a body and a collider
    // that joined earlier.
    late.Step(Step);
    EXPECT_EQ(latePhysics.BodyCount(), 1);
    EXPECT_EQ(latePhysics.ColliderCount(), 1);
    EXPECT_EQ(physics->BodyCount(), 0) << "the first world's physics is not involved";
}

TEST_F(RigidbodyTest, CollidersOnChildrenShapeTheParentsBody) {
    Ground();
    auto root = SceneObject::Create("Unit");
    root->GetTransform().SetLocalPosition({0, 2, 0});
    // Keeps the unit upright, so its resting height depends only on where the child's box sits.
    root->AddComponent<Rigidbody>().SetConstraints(engine::FreezeRotation);
    Probe(*root, "Unit");
    auto hull = SceneObject::Create("Hull");
    hull->GetTransform().SetLocalPosition({0, 0.5f, 0});
    auto& box = hull->AddComponent<engine::BoxCollider>();
    box.center = {0, 0.25f, 0};
    box.size = {1, 0.5f, 1};
    Probe(*hull, "Hull");
    // The whole tree is put together before it joins the world, so body and child collider arrive
    // at the same time.
    root->AddChild(std::move(hull));
    SceneObject& unit = world->Add(std::move(root));
    Steps(150);
    // The shape spans 0.5..1.0 above the unit's origin, so the origin rests 0.5 below ground.
    EXPECT_NEAR(unit.GetTransform().Position().y, -0.5f, 0.02f);
    std::vector<std::string> events = Take();
    auto count = [&](const std::string& e) { return std::count(events.begin(), events.end(), e); };
    // Exactly one each: the contact is reported on both the body's object and the child that owns
    // the collider, and is not repeated while it lasts.
    EXPECT_EQ(count("Unit:enter:Ground"), 1) << "the body's object hears its parts' contacts";
    EXPECT_EQ(count("Hull:enter:Ground"), 1);
    EXPECT_EQ(count("Ground:enter:Hull"), 1) << "the other side names the collider's object";
    // The body's object receives the event, yet the collider named in it is the child's own.
    EXPECT_EQ(ProbeOf(unit).lastEnter.thisCollider, &box);
    EXPECT_EQ(ProbeOf(unit).lastEnter.rigidbody, nullptr) << "the ground has no body";
}

}  // namespace
