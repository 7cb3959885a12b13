/*
 * Checks which contact events the physics layer sends, to whom, in what order and with what data.
 * Probes on the objects write each hook they receive into one shared journal; a test sets up a
 * scene, steps the world, then takes the journal and compares it with the exact lines expected.
 * Taking the journal also empties it, so tests take and discard the events of the settling phase
 * before the change they are about. The cases then move, disable, destroy or relayer something,
 * between steps or from inside a hook, and look at which sides still hear an exit.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>

#include "PhysicsFixture.h"
#include "engine/physics/PhysicsLayers.h"

using engine::Contact;
using engine::PhysicsLayers;
using engine::SceneObject;
using engine::Vec3;
using enginetest::BodyKind;

namespace {

class PhysicsContact : public enginetest::PhysicsFixture {
protected:
    // Steps until the journal holds something, at most n steps; returns the steps taken.
    int StepUntilEvent(int n) {
        // Needs an empty journal to start with, or it returns 1 at once. The result is -1 when
        // nothing came, so callers assert that it is above 0. The events stay in the journal for
        // the caller to take.
        for (int i = 1; i <= n; ++i) {
            Steps(1);
            if (!journal.empty()) {
                return i;
            }
        }
        return -1;
    }
};

// Spells out the journal of a lasting contact: a block of two lines repeated 150 times gives the
// 300 entries expected of 150 steps.
std::vector<std::string> Repeat(const std::vector<std::string>& block, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

TEST_F(PhysicsContact, EnterOnceThenStayEveryStepThenExitOnce) {
    Ground();
    SceneObject& box = Box("Box", {0, 1.5f, 0});
    ASSERT_GT(StepUntilEvent(100), 0);
    // The ground joined first, so its side hears each event first.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ground:enter:Box", "Box:enter:Ground"}));
    // Three seconds: long enough for the resting box to fall asleep in the simulation.
    Steps(150);
    EXPECT_EQ(Take(), Repeat({"Ground:stay:Box", "Box:stay:Ground"}, 150))
        << "a resting box stays in contact, every step, asleep or not";
    // Without gravity or speed the lifted box hangs where it is put, so the steps after the exit
    // cannot bring a new contact.
    Body(box).useGravity = false;
    Body(box).SetVelocity({0, 0, 0});
    box.GetTransform().SetPosition({0, 3, 0});
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ground:exit:Box", "Box:exit:Ground"}));
    Steps(5);
    EXPECT_TRUE(journal.empty());
}

TEST_F(PhysicsContact, ContactDataSeenFromEachSide) {
    SceneObject& ground = Ground();
    SceneObject& box = Box("Box", {0.25f, 1.5f, 0});
    ASSERT_GT(StepUntilEvent(100), 0);
    // Each probe keeps its own copy of the contact, so both views of the same event can be read
    // after the step.
    const Contact& fromBox = ProbeOf(box).lastEnter;
    const Contact& fromGround = ProbeOf(ground).lastEnter;

    ASSERT_FALSE(fromBox.contacts.empty());
    ASSERT_FALSE(fromGround.contacts.empty());
    EXPECT_EQ(fromBox.other, &ground);
    EXPECT_EQ(fromBox.collider, ground.GetComponent<engine::BoxCollider>());
    // The ground is a collider without a body, so the box is told of no rigidbody, while the
    // ground is given the box's.
    EXPECT_EQ(fromBox.rigidbody, nullptr);
    EXPECT_EQ(fromBox.thisCollider, box.GetComponent<engine::BoxCollider>());
    EXPECT_EQ(fromGround.rigidbody, &Body(box));

    const engine::ContactPoint& p = fromBox.contacts.front();
    // Between the ground's top and the box's bottom, which may have sunk in by one step's
    // fall (about 0.09 at this speed) when the overlap is found.
    EXPECT_LE(p.point.y, 0.01f);
    // The box falls 1 unit before it touches and reaches about 4.4 units a second; in a step of
    // 0.02 s that is about 0.09.
    EXPECT_GT(p.point.y, -0.09f);
    // The box is 1 wide and centred at 0.25, so a contact may lie anywhere from -0.25 to 0.75.
    EXPECT_NEAR(p.point.x, 0.25f, 0.5f + 1e-3f) << "under the box";
    EXPECT_NEAR(p.normal.y, 1, 1e-3f) << "from the ground toward the box";
    EXPECT_NEAR(fromGround.contacts.front().normal.y, -1, 1e-3f);
    for (const auto& c : fromBox.contacts) {
        EXPECT_GE(c.separation, p.separation) << "the first point is the deepest";
    }
    // The ground moves up against the falling box; the box moves down against the ground.
    EXPECT_GT(fromBox.relativeVelocity.y, 1.0f);
    EXPECT_LT(fromGround.relativeVelocity.y, -1.0f);
    // Both sides must get the same measurement with the sign turned, not two separate ones.
    EXPECT_FLOAT_EQ(fromBox.relativeVelocity.y, -fromGround.relativeVelocity.y);
}

struct PairCase {
    const char* name;
    BodyKind a;
    BodyKind b;
    bool reported;
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsContactPairs : public PhysicsContact,
                            public ::testing::WithParamInterface<PairCase> {};

TEST_P(PhysicsContactPairs, ReportedOnlyWithADynamicBody) {
    const PairCase& c = GetParam();
    // The centres are 0.8 apart and the boxes 1 wide, so they overlap by 0.2 from the start and no
    // motion is needed to bring them together.
    SceneObject& a = Box("A", {0, 0, 0}, c.a);
    SceneObject& b = Box("B", {0.8f, 0, 0}, c.b);
    for (SceneObject* o : {&a, &b}) {
        // A static box has no Rigidbody, hence the test for null.
        if (auto* rb = o->GetComponent<engine::Rigidbody>()) {
            rb->useGravity = false;
        }
    }
    // Exactly one step: a second would add stay events to the enter events compared below.
    Steps(1);
    std::vector<std::string> events = Take();
    if (c.reported) {
        EXPECT_EQ(events, (std::vector<std::string>{"A:enter:B", "B:enter:A"}));
    } else {
        // The message is built only when the check fails, and then there is a first event to show.
        EXPECT_TRUE(events.empty()) << events.front();
    }
}

// The six unordered pairs of the three body kinds; those reported are the three with a dynamic
// body in them.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicsContactPairs,
    ::testing::Values(PairCase{"StaticStatic", BodyKind::Static, BodyKind::Static, false},
                      PairCase{"KinematicStatic", BodyKind::Kinematic, BodyKind::Static, false},
                      PairCase{"KinematicKinematic", BodyKind::Kinematic, BodyKind::Kinematic,
                               false},
                      PairCase{"DynamicStatic", BodyKind::Dynamic, BodyKind::Static, true},
                      PairCase{"DynamicKinematic", BodyKind::Dynamic, BodyKind::Kinematic, true},
                      PairCase{"DynamicDynamic", BodyKind::Dynamic, BodyKind::Dynamic, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the layer test: whether layers 8 and 0 collide, and whether the unit changes layer
// before its first step or after it.
struct LayerCase {
    const char* name;
    bool collide;
    bool layerSetAfterAdd;  // units are put on their layer once live
};

void PrintTo(const LayerCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsLayerMatrix : public PhysicsContact,
                           public ::testing::WithParamInterface<LayerCase> {};

TEST_P(PhysicsLayerMatrix, OnlyCollidingLayersTouch) {
    const LayerCase& c = GetParam();
    PhysicsLayers::Define(8, "Units");
    PhysicsLayers::SetCollision(8, 0, c.collide);
    Ground();
    SceneObject& unit = Box("Unit", {0, 2, 0});
    // This step runs the unit on its first layer, so SetLayer then has to act on a collider that
    // is already simulated.
    if (c.layerSetAfterAdd) {
        Steps(1);
    }
    unit.SetLayer(PhysicsLayers::NameToLayer("Units"));
    // Two seconds. A unit that nothing stops falls almost 20 units in that time, far past the -5
    // asked for below, while one that lands rests with its centre at 0.5.
    Steps(100);
    float y = unit.GetTransform().Position().y;
    std::vector<std::string> events = Take();
    if (c.collide) {
        EXPECT_NEAR(y, 0.5f, 0.02f);
        EXPECT_FALSE(events.empty());
    } else {
        EXPECT_LT(y, -5.0f) << "passes through the ground";
        EXPECT_TRUE(events.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, PhysicsLayerMatrix,
                         ::testing::Values(LayerCase{"Colliding", true, false},
                                           LayerCase{"NotColliding", false, false},
                                           LayerCase{"NotCollidingSetWhileLive", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsContact, LayerPairTurnedOffMidContactEndsIt) {
    PhysicsLayers::Define(8, "Units");
    Ground();
    SceneObject& unit = Box("Unit", {0, 0.5f, 0});
    unit.SetLayer(8);
    Steps(5);
    // Drops the enter and the stays so far, leaving only what the layer change brings about.
    Take();
    PhysicsLayers::SetCollision(8, 0, false);
    // The change is noticed in the next step, which sends the exits in place of another stay.
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ground:exit:Unit", "Unit:exit:Ground"}));
    Steps(50);
    EXPECT_LT(unit.GetTransform().Position().y, -1.0f) << "and it no longer holds the unit up";
    EXPECT_TRUE(journal.empty());
}

struct HookCase {
    const char* name;
    // Runs inside the first enter hook of the side named by `actor`.
    const char* actor;
    // Gets the world as well, since destroying an object goes through it.
    std::function<void(engine::World&, SceneObject& ground, SceneObject& box)> action;
    std::vector<std::string> expected;
};

void PrintTo(const HookCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsContactHooks : public PhysicsContact,
                            public ::testing::WithParamInterface<HookCase> {};

TEST_P(PhysicsContactHooks, ChangesMadeInsideHooksEndContactsCleanly) {
    const HookCase& c = GetParam();
    SceneObject& ground = Ground();
    SceneObject& box = Box("Box", {0, 1.5f, 0});
    // The order of delivery makes the choice of actor matter: the ground hears first, so its hook
    // runs before the box has been told anything, while the box's hook runs after both sides have
    // entered.
    SceneObject& actor = std::string(c.actor) == "Ground" ? ground : box;
    engine::World& w = *world;
    // The captured locals outlive the hook, which fires within the steps below and is dropped by
    // the probe once it has run.
    ProbeOf(actor).onFirstEnter = [&] { c.action(w, ground, box); };
    ASSERT_GT(StepUntilEvent(100), 0);
    // Nothing has been taken yet, so the journal holds the whole story from the first enter. The
    // extra steps would show a stray stay or a second exit.
    Steps(5);
    EXPECT_EQ(Take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, PhysicsContactHooks,
    ::testing::Values(
        // The box's side never had its Enter, so it gets no Exit either.
        HookCase{"GroundDeactivatesBox",
                 "Ground",
                 [](engine::World&, SceneObject&, SceneObject& box) { box.SetActive(false); },
                 {"Ground:enter:Box", "Ground:exit:Box"}},
        HookCase{"GroundDisablesItsCollider",
                 "Ground",
                 [](engine::World&, SceneObject& ground, SceneObject&) {
                     // The side that ends the contact still hears its own exit, because it had its
                     // enter.
                     ground.GetComponent<engine::BoxCollider>()->SetEnabled(false);
                 },
                 {"Ground:enter:Box", "Ground:exit:Box"}},
        // Destroyed at the end of the frame; only the side that stays hears the Exit.
        HookCase{"BoxDestroysItself",
                 "Box",
                 [](engine::World& w, SceneObject&, SceneObject& box) { w.Destroy(&box); },
                 {"Ground:enter:Box", "Box:enter:Ground", "Ground:exit:Box"}},
        HookCase{"BoxDisablesGroundCollider",
                 "Box",
                 [](engine::World&, SceneObject& ground, SceneObject&) {
                     // By now both sides have had their enter, so both get an exit, the ground's
                     // first.
                     ground.GetComponent<engine::BoxCollider>()->SetEnabled(false);
                 },
                 {"Ground:enter:Box", "Box:enter:Ground", "Ground:exit:Box", "Box:exit:Ground"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Hears contact stays only; its other hooks are Component's own.
class StayListener : public engine::Cloneable<StayListener> {
public:
    // Must be set before the first contact, as the hook writes through it without a check.
    std::vector<std::string>* journal = nullptr;
    void OnContactStay(const Contact& c) override {
        journal->push_back("stay-only:" + c.other->Name());
    }
};

// Events go only to the components that hear them, in component order; a component that a
// hook enables in the middle of a delivery still hears that same event, as it always did.
TEST_F(PhysicsContact, EachEventReachesTheComponentsThatHearItInTheirOrder) {
    Ground();
    // Put together by hand because the order in which components are added is what the test is
    // about: the listener, then first, then late.
    auto o = SceneObject::Create("Box");
    // The box's underside starts 0.25 above the ground, so the enter comes from a short fall.
    o->GetTransform().SetLocalPosition({0, 0.75f, 0});
    o->AddComponent<engine::BoxCollider>();
    o->AddComponent<engine::Rigidbody>();
    o->AddComponent<StayListener>().journal = &journal;
    enginetest::ContactProbe& first = Probe(*o, "first");
    enginetest::ContactProbe& late = Probe(*o, "late");
    // Late stands after first in the order, so when first's hook enables it the same enter has yet
    // to reach it.
    late.SetEnabled(false);
    first.onFirstEnter = [&late] { late.SetEnabled(true); };
    world->Add(std::move(o));
    ASSERT_GT(StepUntilEvent(100), 0);
    // Two steps give two rounds of stays, four lines each: the ground, then the box's three
    // components in their order.
    Steps(2);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{
                  "Ground:enter:Box", "first:enter:Ground", "late:enter:Ground", "Ground:stay:Box",
                  "stay-only:Ground", "first:stay:Ground", "late:stay:Ground", "Ground:stay:Box",
                  "stay-only:Ground", "first:stay:Ground", "late:stay:Ground"}));
}

// Reads the mask of hooks each class reports and compares the whole of it, so a bit too many fails
// as much as one missing.
TEST(EventHooks, AClassHearsTheEventsItOrItsBasesOverride) {
    using engine::Component;
    struct Plain : engine::Cloneable<Plain> {};
    // Overrides nothing itself; the stay hook comes from its base and must still be counted.
    struct FromStay : engine::Cloneable<FromStay, StayListener> {};
    struct Hidden : engine::Cloneable<Hidden> {
    private:
        // Private, so it cannot be named from outside the class; the answer must then lean toward
        // delivering the event.
        void OnTriggerExit(engine::Collider&) override {}
    };
    // Derives from Component without Cloneable and is taken to hear everything, so a class written
    // this way loses no event.
    struct ByHand : Component {
        std::unique_ptr<Component> Clone() const override { return nullptr; }
    };
    struct Case {
        const char* name;
        uint8_t hooks;
        uint8_t expected;
    };
    for (const Case& c :
         {Case{"plain", Plain().EventHooks(), 0},
          Case{"stay only", StayListener().EventHooks(), Component::ContactStayHook},
          Case{"inherited", FromStay().EventHooks(), Component::ContactStayHook},
          // An override out of sight is taken to be one.
          Case{"hidden", Hidden().EventHooks(), Component::TriggerExitHook},
          Case{"every hook", enginetest::ContactProbe().EventHooks(), Component::AllEventHooks},
          Case{"written by hand", ByHand().EventHooks(), Component::AllEventHooks}}) {
        EXPECT_EQ(c.hooks, c.expected) << c.name;
    }
}

TEST_F(PhysicsContact, DisabledColliderSendsExitAndLetsBodiesFall) {
    SceneObject& ground = Ground();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    Steps(150);  // long enough for the box to fall asleep
    Take();
    // The exits come out of this very call; the journal is taken next with no step in between.
    ground.GetComponent<engine::BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ground:exit:Box", "Box:exit:Ground"}))
        << "sent at once, while the collider is still there";
    // The box was asleep on the ground, so it can only fall if losing the contact also wakes it.
    Steps(30);
    EXPECT_LT(box.GetTransform().Position().y, 0.0f) << "nothing holds it up any more";
    EXPECT_TRUE(journal.empty());
    // Enabling registers the collider again at once, before any step: the ground's and the box's
    // make two.
    ground.GetComponent<engine::BoxCollider>()->SetEnabled(true);
    EXPECT_EQ(physics->ColliderCount(), 2);
}

// The middle of a tower leaves between steps: its two pairs end at once, in pair order, and
// every other pair goes on as it was (no second Enter, no Exit) until the top lands below.
TEST_F(PhysicsContact, AColliderLeavingEndsItsOwnPairsOnly) {
    // Unit boxes centred at 0.5, 1.5 and 2.5 stand exactly on one another, so each touches only
    // its neighbours.
    Ground();
    Box("Low", {0, 0.5f, 0});
    SceneObject& middle = Box("Middle", {0, 1.5f, 0});
    Box("Top", {0, 2.5f, 0});
    Steps(20);
    Take();
    middle.GetComponent<engine::BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Low:exit:Middle", "Middle:exit:Low",
                                                "Middle:exit:Top", "Top:exit:Middle"}));
    // The top box is in the air during this step, so only the pair at the bottom reports.
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ground:stay:Low", "Low:stay:Ground"}));
    // The top has 1 unit to fall, which takes about 0.45 s or 23 steps, so 60 steps leave ample
    // time for it to land.
    Steps(60);
    std::vector<std::string> events = Take();
    auto count = [&](const std::string& e) { return std::count(events.begin(), events.end(), e); };
    EXPECT_EQ(count("Low:enter:Top"), 1) << "the top falls onto the low box";
    EXPECT_EQ(count("Ground:enter:Low") + count("Ground:exit:Low"), 0);
    // One stay for each of the 60 steps on the ground's side, which shows that the pair was never
    // interrupted.
    EXPECT_EQ(count("Ground:stay:Low"), 60);
}

TEST_F(PhysicsContact, DestroyedObjectLeavesNoTrace) {
    Ground();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    // Three units away from the box, so it shares no contact with it and must come through
    // untouched.
    SceneObject& other = Box("Other", {3, 0.5f, 0});
    Steps(5);
    Take();
    world->Destroy(&box);
    // The object goes at the end of this frame, after the step may have sent stays, so the exit is
    // searched for instead of comparing the whole journal.
    Steps(1);
    std::vector<std::string> events = Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "Ground:exit:Box"), events.end());
    // The other box's body is left, and with the ground's collider its own makes two.
    EXPECT_EQ(physics->BodyCount(), 1);
    EXPECT_EQ(physics->ColliderCount(), 2);
    // The rest goes on; under the address sanitizer this also proves nothing freed is read.
    Steps(20);
    for (const std::string& e : Take()) {
        EXPECT_EQ(e.find("Box"), std::string::npos) << e;
    }
    EXPECT_NEAR(other.GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsContact, SceneLoadRemovesBodiesQuietly) {
    // Scene 0 is built by the function and scene 1 has no builder, so loading scene 1 leaves the
    // physics world empty.
    world->SetBuildList({{"Arena",
                          [this](engine::Scene& s) {
                              // Built into the scene passed in, so that the objects belong to it
                              // and go when it is replaced. The slab is 1 high and centred at
                              // -0.5, which puts its top at 0, just under the box.
                              auto g = SceneObject::Create("Ground");
                              g->GetTransform().SetLocalPosition({0, -0.5f, 0});
                              g->AddComponent<engine::BoxCollider>().size = {40, 1, 40};
                              Probe(*g, "Ground");
                              s.AddRoot(std::move(g));
                              auto b = SceneObject::Create("Box");
                              b->GetTransform().SetLocalPosition({0, 0.5f, 0});
                              b->AddComponent<engine::BoxCollider>();
                              b->AddComponent<engine::Rigidbody>();
                              Probe(*b, "Box");
                              s.AddRoot(std::move(b));
                          }},
                         {"Empty", nullptr}});
    world->LoadSceneNow(0);
    Steps(3);
    EXPECT_EQ(physics->BodyCount(), 1);
    EXPECT_EQ(physics->ColliderCount(), 2);
    Take();
    // Unlike LoadSceneNow, this takes effect only at the end of the next frame, hence the step
    // before the counts are read.
    world->LoadScene(1);
    Steps(1);
    EXPECT_EQ(physics->BodyCount(), 0);
    EXPECT_EQ(physics->ColliderCount(), 0);
    // That frame's step still ran (stays) before the load at its end.
    for (const std::string& e : Take()) {
        EXPECT_EQ(e.find(":exit:"), std::string::npos) << "a scene going away sends no exits";
    }
    // Going back to scene 0 runs its builder again. The first of the three steps ends with the
    // load, and the other two let the new box and ground touch.
    world->LoadScene(0);
    Steps(3);
    EXPECT_EQ(physics->BodyCount(), 1);
    EXPECT_FALSE(Take().empty()) << "events flow again in the new scene";
}

}  // namespace
