/*
 * Moves boxes in and out of trigger volumes and compares the journal their probes write, entry by
 * entry and in order. The fixture's Box builds an object with its probe, Steps advances the world,
 * and Take empties the journal, so each check sees only what happened since the last one. An entry
 * names the listener, the event and the other object, which is why one overlap normally gives two
 * entries. A Take whose result is dropped clears away the events of the setup.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "PhysicsFixture.h"

using engine::SceneObject;
using engine::Vec3;
using enginetest::BodyKind;

namespace {

class PhysicsTrigger : public enginetest::PhysicsFixture {};

TEST_F(PhysicsTrigger, FallingBodyPassesThroughStaticTrigger) {
    Box("Portal", {0, 0, 0}, BodyKind::Static, {4, 0.5f, 4}, /*trigger=*/true);
    SceneObject& ball = Box("Ball", {0, 3, 0});
    SceneObject& reference = Box("Reference", {10, 3, 0});  // falls freely beside it
    std::vector<std::string> seen;
    // The 80 steps cover 1.6 s. The ball's centre must pass y = -0.75 to leave the portal, which
    // spans -0.25 to 0.25. Comparing the whole list also rules out a repeated enter or exit.
    for (int i = 0; i < 80; ++i) {
        Steps(1);
        for (std::string& e : Take()) {
            seen.push_back(std::move(e));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Portal:trigger-enter:Ball", "Ball:trigger-enter:Portal",
                                        "Portal:trigger-exit:Ball", "Ball:trigger-exit:Portal"}));
    // Exact equality is meant: both boxes start at y = 3 and take the same steps, and the
    // reference at x = 10 is well clear of the portal, which ends at x = 2.
    EXPECT_EQ(ball.GetTransform().Position().y, reference.GetTransform().Position().y)
        << "a trigger does not slow anything down";
}

struct MoverCase {
    const char* name;
    BodyKind mover;
    bool moverIsTrigger;
    bool zoneIsTrigger;
    bool reported;
};

void PrintTo(const MoverCase& c, std::ostream* os) {
    *os << c.name;
}

class PhysicsTriggerPairs : public PhysicsTrigger,
                            public ::testing::WithParamInterface<MoverCase> {};

TEST_P(PhysicsTriggerPairs, MovedInAndOut) {
    const MoverCase& c = GetParam();
    Box("Zone", {0, 0, 0}, BodyKind::Static, {2, 2, 2}, c.zoneIsTrigger);
    SceneObject& mover = Box("Mover", {-5, 0, 0}, c.mover, {1, 1, 1}, c.moverIsTrigger);
    Steps(2);
    // At x = 0.5 the mover spans 0 to 1, inside the zone's -1 to 1. The first Take comes after
    // this move, so it would also show an event sent while they were still apart.
    mover.GetTransform().SetPosition({0.5f, 0, 0});
    Steps(3);
    std::vector<std::string> in = Take();
    mover.GetTransform().SetPosition({5, 0, 0});
    Steps(3);
    std::vector<std::string> out = Take();
    if (c.reported) {
        EXPECT_EQ(
            in, (std::vector<std::string>{"Zone:trigger-enter:Mover", "Mover:trigger-enter:Zone"}));
        EXPECT_EQ(out,
                  (std::vector<std::string>{"Zone:trigger-exit:Mover", "Mover:trigger-exit:Zone"}));
    } else {
        EXPECT_TRUE(in.empty());
        EXPECT_TRUE(out.empty());
    }
}

// The case name becomes part of the test name, so it has to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PhysicsTriggerPairs,
    ::testing::Values(
        MoverCase{"KinematicIntoTrigger", BodyKind::Kinematic, false, true, true},
        MoverCase{"KinematicTriggerOverSolid", BodyKind::Kinematic, true, false, true},
        MoverCase{"KinematicTriggerIntoTrigger", BodyKind::Kinematic, true, true, true},
        // No rigid body on either side: nothing is watching.
        MoverCase{"StaticMovedIntoTrigger", BodyKind::Static, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTrigger, TriggerOnNonCollidingLayerStaysQuiet) {
    engine::PhysicsLayers::Define(9, "Ghost");
    // Only the pair 9 and 0 is switched off. Layer 9 still meets itself, which the second half
    // relies on.
    engine::PhysicsLayers::SetCollision(9, 0, false);
    SceneObject& zone = Box("Zone", {0, 0, 0}, BodyKind::Static, {2, 2, 2}, true);
    zone.SetLayer(9);
    SceneObject& mover = Box("Mover", {0.5f, 0, 0}, BodyKind::Kinematic);
    Steps(3);
    EXPECT_TRUE(journal.empty());
    // The mover already overlaps the zone and does not move; the layer change alone must bring the
    // enter on the next step.
    mover.SetLayer(9);
    Steps(1);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Zone:trigger-enter:Mover", "Mover:trigger-enter:Zone"}))
        << "same layer: they do meet";
}

TEST_F(PhysicsTrigger, DisablingOrDestroyingSendsExit) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, BodyKind::Static, {2, 2, 2}, true);
    SceneObject& a = Box("A", {0.5f, 0, 0}, BodyKind::Kinematic);
    SceneObject& b = Box("B", {-0.5f, 0, 0}, BodyKind::Kinematic);
    Steps(2);
    Take();
    a.GetComponent<engine::BoxCollider>()->SetEnabled(false);
    // No step runs before this Take: disabling the collider sends the exit within the call. The
    // exit for the destroyed object below is read after a step.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:trigger-exit:A", "A:trigger-exit:Zone"}));
    world->Destroy(&b);
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:trigger-exit:B"}))
        << "a collider disabled alone tells its object; a destroyed object hears nothing";
    a.GetComponent<engine::BoxCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Zone:trigger-enter:A", "A:trigger-enter:Zone"}));
    // B is gone by now, so A is the only one left to hear that the zone went, again without a
    // step.
    zone.SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"A:trigger-exit:Zone"}))
        << "the zone's own probe is inactive with it";
}

TEST_F(PhysicsTrigger, StaticsMovedAwayFromASleepingBodyLetGo) {
    SceneObject& ground = Ground();
    SceneObject& portal = Box("Portal", {0, 0.5f, 0}, BodyKind::Static, {3, 3, 3}, true);
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    Steps(150);  // the box is asleep by now
    Take();
    portal.GetTransform().SetPosition({20, 0.5f, 0});
    Steps(2);
    // The box also touches the ground, and those contacts go into the same journal, so only the
    // trigger entries are kept.
    std::vector<std::string> triggers;
    for (std::string& e : Take()) {
        if (e.find("trigger") != std::string::npos) {
            triggers.push_back(std::move(e));
        }
    }
    EXPECT_EQ(triggers,
              (std::vector<std::string>{"Portal:trigger-exit:Box", "Box:trigger-exit:Portal"}));
    // Moving a static must also wake what rests on it: nothing here touches the box itself, yet it
    // has to fall within 30 steps, or 0.6 s.
    ground.GetTransform().SetPosition({0, -30, 0});
    Steps(30);
    EXPECT_LT(box.GetTransform().Position().y, -1.0f) << "the ground went; the box falls";
}

TEST_F(PhysicsTrigger, SwitchingIsTriggerTurnsContactIntoOverlap) {
    Ground();
    SceneObject& box = Box("Box", {0, 0.5f, 0});
    Steps(3);
    Take();
    // A plain field write, so the change shows at the next step. The contact ends before the
    // overlap begins, and the expected order holds that.
    box.GetComponent<engine::BoxCollider>()->isTrigger = true;
    Steps(1);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Ground:exit:Box", "Box:exit:Ground",
                                        "Ground:trigger-enter:Box", "Box:trigger-enter:Ground"}));
    Steps(50);
    // The slab reaches from 0 down to -1, so a centre below -1 has passed right through it.
    EXPECT_LT(box.GetTransform().Position().y, -1.0f) << "a trigger falls through";
}

}  // namespace
