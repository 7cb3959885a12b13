#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"

using engine::RaycastHit;
using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

namespace {

// Which body a collider belongs to, as a ray sees it, through the changes that bind it anew.
class ColliderBinding : public enginetest::PhysicsFixture {
protected:
    // A kinematic body with no collider of its own, standing where it is put.
    SceneObject& Carrier(const std::string& name, float x) {
        auto o = SceneObject::Create(name);
        o->GetTransform().SetLocalPosition({x, 0, 0});
        o->AddComponent<Rigidbody>().SetKinematic(true);
        return world->Add(std::move(o));
    }

    // A box collider on a new child of `parent`, at its origin.
    SceneObject& Part(SceneObject& parent, const std::string& name) {
        auto o = SceneObject::Create(name);
        o->AddComponent<engine::BoxCollider>();
        return parent.AddChild(std::move(o));
    }

    // The body of the collider a ray straight down at x meets first; `found` says whether it
    // met one (a static collider has no body).
    Rigidbody* BodyBelow(float x, bool& found) {
        RaycastHit hit;
        found = physics->Raycast(engine::Ray{{x, 10, 0}, {0, -1, 0}}, hit, INFINITY,
                                 engine::PhysicsLayers::AllLayers, false);
        return found ? hit.rigidbody : nullptr;
    }
};

// A body takes the colliders below it whenever it starts running, also those that were running
// before it, and gives them back when it stops; a collider answers to the nearest body above
// it, and is static while that one is off.
TEST_F(ColliderBinding, ABodyTakesAndGivesBackTheCollidersBelowIt) {
    SceneObject& outer = Carrier("Outer", 0);
    SceneObject& inner = Part(outer, "Inner");
    Rigidbody& innerBody = inner.AddComponent<Rigidbody>();
    innerBody.SetKinematic(true);
    innerBody.SetEnabled(false);
    Part(inner, "Hull");
    bool found = false;

    Steps(1);
    EXPECT_EQ(BodyBelow(0, found), nullptr) << "its nearest body is off: static";
    EXPECT_TRUE(found);

    innerBody.SetEnabled(true);
    Steps(1);
    EXPECT_EQ(BodyBelow(0, found), &innerBody) << "colliders that joined before their body";
    EXPECT_EQ(physics->BodyCount(), 2);

    innerBody.SetEnabled(false);
    Steps(1);
    EXPECT_EQ(BodyBelow(0, found), nullptr) << "static again, not the outer body's";
    EXPECT_TRUE(found);

    innerBody.SetEnabled(true);
    Steps(1);
    world->Destroy(&innerBody);
    Steps(2);
    EXPECT_EQ(BodyBelow(0, found), &Body(outer)) << "with the inner body gone, the outer one";
}

// A collider moved under another body's object becomes part of that body, where it now is.
TEST_F(ColliderBinding, AColliderMovedUnderAnotherBodyJoinsIt) {
    SceneObject& left = Carrier("Left", 0);
    SceneObject& right = Carrier("Right", 5);
    SceneObject& hull = Part(left, "Hull");
    bool found = false;
    Steps(1);
    ASSERT_EQ(BodyBelow(0, found), &Body(left));

    hull.GetTransform().SetParent(&right.GetTransform(), false);
    Steps(1);
    EXPECT_EQ(BodyBelow(5, found), &Body(right));
    EXPECT_TRUE(found);
    BodyBelow(0, found);
    EXPECT_FALSE(found) << "nothing left where it was";
}

}  // namespace
