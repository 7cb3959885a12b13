/*
 * Casts rays through the static Physics::Raycast at colliders placed in the fixture's world and
 * checks what it writes into RaycastHit. Two parameterised suites carry most of the load: one
 * builds a single shape per case and compares point, normal, distance and owner, the other sets
 * two boxes on one ray and varies layer, trigger flag and mask. The remaining tests cover range,
 * disabled colliders, objects moved between steps and short rays into wide ground. Several of them
 * cast without stepping first, so a query has to reflect the scene as it stands at the call.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>

#include "PhysicsFixture.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"

using engine::Collider;
using engine::Physics;
using engine::PhysicsLayers;
using engine::Ray;
using engine::RaycastHit;
using engine::SceneObject;
using engine::Vec3;
using enginetest::BodyKind;

namespace {

class RaycastTest : public enginetest::PhysicsFixture {
public:
    // T must be named by the caller, since a generic lambda passed as setUp gives nothing to
    // deduce it from. The world takes ownership of the object, and the returned reference is what
    // the cases go on to use.
    template <class T>
    SceneObject& Shape(const std::string& name, const Vec3& position,
                       const std::function<void(T&)>& setUp, bool body = false) {
        auto o = SceneObject::Create(name);
        o->GetTransform().SetLocalPosition(position);
        // The collider is configured before the object enters the world, so it joins with its
        // final size rather than being reshaped afterwards.
        setUp(o->AddComponent<T>());
        if (body) {
            // Without gravity the body stays at its placed position even if a test steps the
            // world.
            o->AddComponent<engine::Rigidbody>().useGravity = false;
        }
        return world->Add(std::move(o));
    }
};

// The expected result of one ray against one shape. The object comes from a function, not a stored
// value, because parameters are built before any fixture, and so any world, exists.
struct HitCase {
    const char* name;
    std::function<SceneObject&(RaycastTest&)> make;
    Vec3 origin;
    // Must have unit length, because the expected hit point is worked out as origin + direction *
    // distance.
    Vec3 direction;
    float distance;
    Vec3 normal;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) {
    *os << c.name;
}

class RaycastShapes : public RaycastTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(RaycastShapes, ReportPointNormalDistanceAndCollider) {
    const HitCase& c = GetParam();
    SceneObject& target = c.make(*this);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{c.origin, c.direction}, hit));
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    // For "Box" this is (0, 0, -10) + (0, 0, 1) * 9 = (0, 0, -1), the centre of the near face.
    Vec3 expectedPoint = c.origin + c.direction * c.distance;
    EXPECT_NEAR(Vec3::Distance(hit.point, expectedPoint), 0, 1e-3f);
    EXPECT_NEAR(Vec3::Distance(hit.normal, c.normal), 0, 1e-3f);
    EXPECT_EQ(hit.collider, target.GetComponent<Collider>());
    EXPECT_EQ(hit.transform, &target.GetTransform());
    // Only RotatedBoxOnBody adds a Rigidbody; the other cases compare with what the lookup gives
    // for an object that has none.
    EXPECT_EQ(hit.rigidbody, target.GetComponent<engine::Rigidbody>());
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RaycastShapes,
    ::testing::Values(
        HitCase{"Box",
                [](RaycastTest& t) -> SceneObject& {
                    // Size 2 about the origin puts the near face at z = -1, and 10 - 1 = 9.
                    return t.Shape<engine::BoxCollider>("Box", {0, 0, 0}, [](auto& b) {
                        b.size = {2, 2, 2};
                    });
                },
                {0, 0, -10},
                {0, 0, 1},
                9,
                {0, 0, -1}},
        HitCase{"BoxFromAbove",
                [](RaycastTest& t) -> SceneObject& {
                    // The box spans 0..2 in x, so a ray down at x = 1.5 is off centre yet still
                    // inside. From y = 7 to the top at y = 1 is 6.
                    return t.Shape<engine::BoxCollider>("Box", {1, 0, 0}, [](auto& b) {
                        b.size = {2, 2, 2};
                    });
                },
                {1.5f, 7, 0.5f},
                {0, -1, 0},
                6,
                {0, 1, 0}},
        HitCase{"Sphere",
                [](RaycastTest& t) -> SceneObject& {
                    return t.Shape<engine::SphereCollider>("Sphere", {0, 0, 0},
                                                           [](auto& s) { s.radius = 1; });
                },
                {0, 0, -10},
                {0, 0, 1},
                9,
                {0, 0, -1}},
        HitCase{"CapsuleAlongZ",
                [](RaycastTest& t) -> SceneObject& {
                    return t.Shape<engine::CapsuleCollider>("Capsule", {0, 0, 0}, [](auto& c) {
                        // Height counts the round caps: 4 / 2 puts the tip at z = -2, hence
                        // distance 8. Were the radius added on top, the tip would be at -2.5 and
                        // the distance 7.5.
                        c.radius = 0.5f;
                        c.height = 4;
                        // Axis index 2 is z, which lays the capsule along the ray.
                        c.direction = 2;
                    });
                },
                {0, 0, -10},
                {0, 0, 1},
                8,
                {0, 0, -1}},
        HitCase{"BoxWithCenterOffset",
                [](RaycastTest& t) -> SceneObject& {
                    return t.Shape<engine::BoxCollider>("Box", {0, 0, 0}, [](auto& b) {
                        b.size = {2, 2, 2};
                        // The offset moves the box to z = -2..0 while the object stays at the
                        // origin, so the distance drops from 9 to 8.
                        b.center = {0, 0, -1};
                    });
                },
                {0, 0, -10},
                {0, 0, 1},
                8,
                {0, 0, -1}},
        HitCase{"ScaledBox",
                [](RaycastTest& t) -> SceneObject& {
                    // The collider keeps its default size; the expected 8 holds only if that is 1
                    // along z, giving a half depth of 2 once scaled by 4.
                    SceneObject& o = t.Shape<engine::BoxCollider>("Box", {0, 0, 0}, [](auto&) {});
                    // Scaled after joining the world and with no step before the cast, so the
                    // query itself has to pick up the change.
                    o.GetTransform().SetLocalScale({4, 4, 4});
                    return o;
                },
                {0, 0, -10},
                {0, 0, 1},
                8,
                {0, 0, -1}},
        HitCase{"RotatedBoxOnBody",
                [](RaycastTest& t) -> SceneObject& {
                    SceneObject& o = t.Shape<engine::BoxCollider>(
                        "Box", {0, 0, 0},
                        [](auto& b) {
                            b.size = {2, 2, 2};
                        },
                        true);
                    // Turned by 45 degrees, the box points an edge at the ray, at z = -sqrt(2). At
                    // x = 0.3 the face lies 0.3 further back, at about -1.114, which gives a
                    // distance of about 8.886.
                    o.GetTransform().SetLocalEulerAngles({0, 45, 0});
                    return o;
                },
                // Off the front edge, onto the face turned toward +x.
                {0.3f, 0, -10},
                {0, 0, 1},
                10 - (std::sqrt(2.0f) - 0.3f),
                Vec3{1, 0, -1}.Normalized()},
        HitCase{"FarAwayKeepsPrecision",
                [](RaycastTest& t) -> SceneObject& {
                    // Near 5000 neighbouring floats are about 0.0005 apart, so the 1e-3 tolerance
                    // leaves room for only about two steps of rounding.
                    return t.Shape<engine::BoxCollider>("Box", {0, 0, 0}, [](auto& b) {
                        b.size = {2, 2, 2};
                    });
                },
                {0.3f, 0.2f, -5000},
                {0, 0, 1},
                4999,
                {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two boxes on the ray: the near one is set apart by its layer or by being a trigger.
struct FilterCase {
    const char* name;
    bool nearOnUnits;
    bool nearIsTrigger;
    int mask;  // in terms of layers: bit 0 Default, bit 8 Units
    // Passed straight to the cast; it lets triggers count as hits but does not override the mask.
    bool hitTriggers;
    const char* expected;  // name of the object hit, or "" for none
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class RaycastFilters : public RaycastTest, public ::testing::WithParamInterface<FilterCase> {};

// With no filter both boxes lie on the ray, the near one's face at 9.5, so "Far" can be the answer
// only when the near box was rejected and the search went on behind it.
TEST_P(RaycastFilters, ChooseTheClosestEligibleCollider) {
    const FilterCase& c = GetParam();
    PhysicsLayers::Define(8, "Units");
    // The far one is added first, so order of creation cannot pick the answer.
    Box("Far", {0, 0, 5}, BodyKind::Static);
    SceneObject& nearBox = Box("Near", {0, 0, 0}, BodyKind::Static, {1, 1, 1}, c.nearIsTrigger);
    if (c.nearOnUnits) {
        nearBox.SetLayer(8);
    }
    RaycastHit hit;
    bool found =
        Physics::Raycast(Ray{{0, 0, -10}, {0, 0, 1}}, hit, INFINITY, c.mask, c.hitTriggers);
    // Cases that expect no hit end here, before anything in hit is read.
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.transform->GetSceneObject().Name(), c.expected);
}

// A mask of -1 has every bit set, 1 << 0 admits layer 0 alone and 1 << 8 layer 8 alone. In the
// last case triggers are allowed but the near box's layer is masked out, which shows that both
// conditions must hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastFilters,
    ::testing::Values(FilterCase{"ClosestOfTwo", false, false, -1, false, "Near"},
                      FilterCase{"MaskSkipsNearLayer", true, false, 1 << 0, false, "Far"},
                      FilterCase{"MaskSelectsNearLayer", true, false, 1 << 8, false, "Near"},
                      FilterCase{"EmptyMaskHitsNothing", false, false, 0, false, ""},
                      FilterCase{"TriggerSkipped", false, true, -1, false, "Far"},
                      FilterCase{"TriggerHitWhenAsked", false, true, -1, true, "Near"},
                      FilterCase{"TriggerOnMaskedLayer", true, true, 1 << 0, true, "Far"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, MaxDistanceAndDisabledCollidersLimitHits) {
    SceneObject& target = Box("Target", {0, 0, 0}, BodyKind::Static);
    RaycastHit hit;
    // The near face is at z = -0.5, 9.5 from the origin, so a limit of 9.4 falls short and 9.6
    // reaches it.
    EXPECT_FALSE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit, 9.4f)) << "ends before the face";
    EXPECT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 3}, hit, 9.6f))
        << "an unnormalised direction is fine";
    // Distances are in world units whatever the direction's length: with (0, 0, 3) the answer is
    // still 9.5, not 9.5 / 3.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
    target.GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit, 100));
    EXPECT_FALSE(Physics::Raycast({0, 0, -10}, {0, 0, 0}, hit, 100)) << "no direction";
}

TEST_F(RaycastTest, SeesObjectsAsGameCodeLeftThemBeforeAnyStep) {
    SceneObject& cell = Box("GridPoint", {0, 0, 0}, BodyKind::Static);
    SceneObject& unit = Box("Unit", {3, 0, 0}, BodyKind::Dynamic);
    Body(unit).useGravity = false;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100)) << "added this frame";
    EXPECT_EQ(hit.transform, &cell.GetTransform());
    // After these steps the simulation already knows both objects, so what follows tests moves
    // rather than first-time additions.
    Steps(3);
    // The two swap roles: the cell leaves the column above the origin and the unit enters it. A
    // query on stale positions would name the wrong object or miss.
    cell.GetTransform().SetPosition({0, 0, 20});
    unit.GetTransform().SetPosition({0, 0, 0});
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit, 100));
    EXPECT_EQ(hit.transform, &unit.GetTransform()) << "moved by code, no step in between";
    EXPECT_TRUE(Physics::Raycast({0, 10, 20}, {0, -1, 0}, hit, 100));
    EXPECT_EQ(hit.transform, &cell.GetTransform());
}

// A falling shot casts a short ray between its last two positions. Crossing the top of a wide,
// thin ground, that ray must meet it however wide the ground is and however close above the top
// the ray starts: a miss lets the shot fall for ever.
TEST_F(RaycastTest, AShortRayThroughTheTopOfAWideGroundHitsIt) {
    struct Case {
        Vec3 size;
        float above;  // how far above the top the ray starts
    };
    const Case cases[] = {{{14, 0.1f, 30}, 0.057f},  {{40, 1, 60}, 0.057f},
                          {{1000, 1, 1000}, 0.057f}, {{1000, 1, 1000}, 0.004f},
                          {{1000, 1, 1000}, 0.2f},   {{4000, 2, 4000}, 0.03f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ground " << c.size.x << " x " << c.size.y << " x "
                                        << c.size.z << ", " << c.above << " above");
        // Centred half its thickness below zero, each ground has its top at exactly y = 0.
        SceneObject& ground = Shape<engine::BoxCollider>("Ground", {0, -c.size.y / 2, 0},
                                                         [&](auto& b) { b.size = c.size; });
        // All three spots lie within the smallest ground, 14 x 30, which reaches 7 in x and 15 in
        // z from its centre.
        for (const Vec3 at : {Vec3{-5.28f, 0, -0.53f}, Vec3{6.01f, 0, -13.05f}, Vec3{0, 0, 0}}) {
            const Vec3 from{at.x, c.above, at.z};
            // Ends 0.033 below the top whatever the start height. From 0.057 above, the ray drops
            // 0.09 and is about 0.256 long.
            const Vec3 travel{0.22f, -c.above - 0.033f, 0.094f};
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(from, travel.Normalized(), hit, travel.Magnitude()))
                << "from " << from.x << ", " << from.y << ", " << from.z;
            EXPECT_EQ(hit.transform, &ground.GetTransform());
            EXPECT_NEAR(hit.point.y, 0, 1e-3f);
        }
        // The grounds share the same top plane, so the old one has to be gone before the next is
        // cast at.
        world->Destroy(&ground);
        Steps(1);
    }
}

// Uses a plain TEST because the fixture would bring a physics world along; here the world has no
// such subsystem and the cast must report a miss.
TEST(RaycastWithoutPhysics, FindsNothing) {
    engine::World world;
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100));
}

}  // namespace
