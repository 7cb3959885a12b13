/*
 * Checks the scene object model: handles that turn null, references that follow a copy, placement
 * under a parent, component lookups and the release of handles. Objects are created detached and
 * join a world through Add or Instantiate, which return the live object to work on. After Destroy
 * the tests run a step before they look at the result. The lookup test compares the typed lookups
 * with a plain dynamic_cast over the component list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/HandleTable.h"
#include "engine/Ref.h"
#include "engine/World.h"

using engine::Ref;
using engine::SceneObject;
using engine::World;

namespace {

// A component whose references must follow a copy: one inside its own tree, one outside.
class Linked : public engine::Cloneable<Linked> {
public:
    Ref<SceneObject> inside;
    Ref<Linked> peer;
    Ref<SceneObject> outside;
    Ref<engine::Transform> insideTransform;
    int value = 0;
    // Shows every handle to the visitor, which is how a copy's references are reached. A new Ref
    // member has to be listed here as well, while plain data such as value needs no line.
    void VisitRefs(engine::RefVisitor& v) override {
        v(inside);
        v(peer);
        v(outside);
        v(insideTransform);
    }
};

TEST(ObjectModel, StaleHandleReadsNullEvenWhenSlotIsReused) {
    World world;
    SceneObject& first = world.Add(SceneObject::Create("first"));
    Ref<SceneObject> stale(first);
    world.Destroy(&first);
    world.Step(1.0f / 60);
    ASSERT_FALSE(stale);
    // New objects may take the freed slot; the old handle must not see them.
    for (int i = 0; i < 8; ++i) {
        // The test does not know which slot a new object takes, so it adds several to make reuse
        // likely.
        world.Add(SceneObject::Create("filler"));
    }
    EXPECT_EQ(stale.Get(), nullptr);
}

TEST(ObjectModel, InstantiateRedirectsInternalRefsAndKeepsExternalOnes) {
    World world;
    SceneObject& external = world.Add(SceneObject::Create("external"));

    auto tmpl = SceneObject::Create("unit");
    SceneObject& body = tmpl->AddChild(SceneObject::Create("body"));
    Linked& rootLink = tmpl->AddComponent<Linked>();
    Linked& bodyLink = body.AddComponent<Linked>();
    rootLink.inside = &body;
    rootLink.peer = &bodyLink;
    rootLink.outside = &external;
    rootLink.insideTransform = &body.GetTransform();
    rootLink.value = 7;
    // Root and body now point at each other. Whichever is copied first refers to a copy that does
    // not exist yet, so redirecting has to work in both directions.
    bodyLink.peer = &rootLink;

    SceneObject& copy = world.Instantiate(*tmpl);
    Linked* copyRoot = copy.GetComponent<Linked>();
    SceneObject* copyBody = copy.FindChild("body");
    ASSERT_NE(copyRoot, nullptr);
    ASSERT_NE(copyBody, nullptr);
    EXPECT_EQ(copyRoot->value, 7);
    EXPECT_EQ(copyRoot->inside.Get(), copyBody);
    EXPECT_EQ(copyRoot->peer.Get(), copyBody->GetComponent<Linked>());
    EXPECT_EQ(copyBody->GetComponent<Linked>()->peer.Get(), copyRoot);
    EXPECT_EQ(copyRoot->insideTransform.Get(), &copyBody->GetTransform());
    // The external object is not part of the template's tree, so there is no copy to redirect to
    // and the handle keeps its target.
    EXPECT_EQ(copyRoot->outside.Get(), &external);
    // The template itself is untouched and still points into itself.
    EXPECT_EQ(rootLink.inside.Get(), &body);
    EXPECT_FALSE(tmpl->IsLive());
    EXPECT_TRUE(copy.IsLive());
}

TEST(ObjectModel, InstantiateAtPlacesInWorldSpaceUnderParent) {
    World world;
    SceneObject& parent = world.Add(SceneObject::Create("parent"));
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    auto tmpl = SceneObject::Create("t");
    SceneObject& c =
        world.Instantiate(*tmpl, {12, 4, 0}, engine::Quat::Identity(), &parent.GetTransform());
    EXPECT_EQ(c.Parent(), &parent);
    engine::Vec3 p = c.GetTransform().Position();
    EXPECT_NEAR(p.x, 12, 1e-5);
    EXPECT_NEAR(p.y, 4, 1e-5);
    // The position was given in world space. Under a parent at x 10 with scale 2, world x 12
    // becomes (12 - 10) / 2 = 1 locally.
    EXPECT_NEAR(c.GetTransform().LocalPosition().x, 1, 1e-5);
}

TEST(ObjectModel, GetComponentInChildrenSkipsInactiveUnlessAsked) {
    World world;
    auto root = SceneObject::Create("root");
    SceneObject& hidden = root->AddChild(SceneObject::Create("hidden"));
    hidden.AddComponent<Linked>().value = 1;
    hidden.SetActive(false);
    SceneObject& shown = root->AddChild(SceneObject::Create("shown"));
    shown.AddComponent<Linked>().value = 2;
    SceneObject& live = world.Add(std::move(root));
    ASSERT_NE(live.GetComponentInChildren<Linked>(), nullptr);
    EXPECT_EQ(live.GetComponentInChildren<Linked>()->value, 2);
    // The hidden child was added first, so with inactive objects included it comes before the
    // shown one and gives 1 instead of 2.
    EXPECT_EQ(live.GetComponentInChildren<Linked>(true)->value, 1);
    EXPECT_EQ(live.GetComponentsInChildren<Linked>().size(), 1u);
    EXPECT_EQ(live.GetComponentsInChildren<Linked>(true).size(), 2u);
}

TEST(ObjectModel, DestroyedTreeReleasesEveryHandle) {
    World world;
    // Taken after the world is made, so handles the world may hold itself are in both counts.
    size_t before = engine::HandleTable::LiveCount();
    auto root = SceneObject::Create("root");
    root->AddChild(SceneObject::Create("a")).AddComponent<Linked>();
    root->AddChild(SceneObject::Create("b"));
    SceneObject& live = world.Add(std::move(root));
    // Shows that the tree did take handles, without which the last check would hold for a counter
    // that never moves.
    EXPECT_GT(engine::HandleTable::LiveCount(), before);
    world.Destroy(&live);
    world.Step(1.0f / 60);
    EXPECT_EQ(engine::HandleTable::LiveCount(), before);
}

// A class tree as components may build it: declared with Cloneable on Component or on another
// component, derived by hand, and with a second base that is no component.
class Shape : public engine::Cloneable<Shape> {};
class Round : public engine::Cloneable<Round, Shape> {};
// Adds a type without naming itself to Cloneable, so a lookup that went by the Cloneable arguments
// alone would miss it.
class RoundByHand : public Round {};
class Ball : public engine::Cloneable<Ball, RoundByHand> {};
class Other : public engine::Cloneable<Other> {};
struct Marker {
    virtual ~Marker() = default;
};
class Marked : public engine::Cloneable<Marked>, public Marker {};

TEST(ObjectModel, LookupsByTypeFindWhatADynamicCastFinds) {
    World world;
    SceneObject& o = world.Add(SceneObject::Create("o"));
    o.AddComponent<Other>();
    o.AddComponent<Ball>();
    o.AddComponent<Marked>();
    o.AddComponent<Round>();
    o.AddComponent<RoundByHand>();
    o.AddComponent<Shape>();
    SceneObject& child = o.AddChild(SceneObject::Create("child"));
    child.AddComponent<Other>();
    // Builds the expected list by casting the components in their stored order, so the lookups
    // must match in order as well as in content. The type is given explicitly at each call because
    // there is no argument to deduce it from.
    auto check = [&]<class T>() {
        std::vector<T*> expected;
        for (const auto& c : o.Components()) {
            if (T* t = dynamic_cast<T*>(c.get())) {
                expected.push_back(t);
            }
        }
        SCOPED_TRACE(typeid(T).name());
        EXPECT_EQ(o.GetComponents<T>(), expected);
        EXPECT_EQ(o.GetComponent<T>(), expected.empty() ? nullptr : expected.front());
        // The search starts at the child itself: for Other it stops there, for Shape it goes on to
        // the parent.
        EXPECT_EQ(child.GetComponentInParent<T>(),
                  child.GetComponent<T>() ? child.GetComponent<T>() : o.GetComponent<T>());
    };
    check.operator()<engine::Component>();
    check.operator()<Shape>();
    check.operator()<Round>();
    check.operator()<RoundByHand>();
    check.operator()<Ball>();
    check.operator()<Other>();
    check.operator()<Marked>();
    check.operator()<Marker>();
    // No object here has a Linked, so this covers the empty list and the null result.
    check.operator()<Linked>();
    // Ball, Round and RoundByHand count as Round; the plain Shape makes it four for Shape.
    EXPECT_EQ(o.GetComponents<Round>().size(), 3u);
    EXPECT_EQ(o.GetComponents<Shape>().size(), 4u);
    // The Ball was added before the RoundByHand and derives from it, so it is the first match.
    EXPECT_EQ(o.GetComponent<RoundByHand>(), o.GetComponents<Ball>().front());
}

}  // namespace
