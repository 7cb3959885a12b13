/*
 * Checks which virtual camera drives the main camera and how the view moves from one to the next.
 * On each step the brain on the main camera's object elects a running virtual camera of its own
 * world, blends from the old view if the live camera has changed, and writes the result to the
 * main object's transform, where the tests read it. Tests change cameras between steps, and the
 * change shows at the next step. Other tests check a virtual camera's own pose and the turn that
 * does not roll.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../../support/ExpectNear.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/World.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"

namespace {

using engine::CameraBlend;
using engine::CameraBrain;
using engine::Ease;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::VirtualCamera;

// Frames of a power-of-two length, so blend times add up exactly.
constexpr float Dt = 0.125f;

// A world with a main camera that carries a brain, and virtual cameras made on demand.
struct Rig {
    engine::World world;
    // The world owns the objects; these pointers and the map only refer to them, so an entry in
    // cams must not be used once its object is destroyed.
    SceneObject* mainObject = nullptr;
    CameraBrain* brain = nullptr;
    std::map<std::string, SceneObject*> cams;

    Rig() {
        auto main = SceneObject::Create("MainCamera");
        main->AddComponent<engine::Camera>();
        brain = &main->AddComponent<CameraBrain>();
        // With one second and a linear ease, progress equals the seconds since the switch: a full
        // blend is the switch frame plus eight steps.
        brain->defaultBlend = {1.0f, Ease::Linear};
        mainObject = &world.Add(std::move(main));
    }

    VirtualCamera& AddCam(const std::string& name, Vec3 position, int priority = 10,
                          bool active = true) {
        auto o = SceneObject::Create(name);
        o->GetTransform().SetPosition(position);
        auto& vc = o->AddComponent<VirtualCamera>();
        vc.priority = priority;
        // Set before the object enters the world, so a camera added inactive does not count as
        // activated, and the order of AddCam calls is the order of activation.
        o->SetActive(active);
        cams[name] = &world.Add(std::move(o));
        return vc;
    }
    VirtualCamera& Cam(const std::string& name) {
        // The name must have been added before: the map's [] would insert a null pointer for an
        // unknown one.
        return *cams[name]->GetComponent<VirtualCamera>();
    }
    std::string Live() const {
        return brain->LiveCamera() ? brain->LiveCamera()->GetSceneObject().Name() : "none";
    }
    Vec3 ViewPosition() const { return mainObject->GetTransform().Position(); }
    Quat ViewRotation() const { return mainObject->GetTransform().Rotation(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Each step lasts exactly Dt, so Step(8) is one second.
            world.Step(Dt);
        }
    }
};

// Inheriting Rig lets these tests use its members directly. Tests that loop over cases use plain
// TEST and build a new Rig for each round.
struct CameraBrainTest : ::testing::Test, Rig {};

TEST(CameraBrain, ElectsHighestPriorityThenMostRecentlyActivated) {
    struct Case {
        const char* what;
        int a, b, c;  // priorities; the cameras start active, activated in the order A, B, C
        std::vector<std::string> actions;
        const char* live;
    };
    const Case cases[] = {
        {"highest priority, whenever activated", 30, 10, 20, {}, "A"},
        {"a tie goes to the last activated", 10, 10, 10, {}, "C"},
        {"reactivating makes a camera the most recent", 10, 10, 10, {"hide A", "show A"}, "A"},
        {"an inactive object does not count", 30, 20, 10, {"hide A"}, "B"},
        {"a disabled component does not count", 30, 20, 10, {"disable A"}, "B"},
        {"re-enabling the component counts as activating",
         10,
         10,
         10,
         {"disable B", "enable B"},
         "B"},
        {"a lower priority activated later loses", 10, 20, 10, {"hide C", "show C"}, "B"},
        {"a raised priority wins at the next frame", 10, 10, 10, {"raise A"}, "A"},
        {"none running", 10, 10, 10, {"hide A", "hide B", "hide C"}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the activation order of one from leaking into the next.
        Rig fixture;
        fixture.AddCam("A", {0, 0, 0}, c.a);
        fixture.AddCam("B", {1, 0, 0}, c.b);
        fixture.AddCam("C", {2, 0, 0}, c.c);
        // Elects a camera from the starting set, so the actions below have to overturn an election
        // already made.
        fixture.Step();
        for (const std::string& action : c.actions) {
            // Splits an action at its space: "hide A" gives the verb "hide" and the camera "A".
            std::string verb = action.substr(0, action.find(' '));
            SceneObject& o = *fixture.cams[action.substr(action.find(' ') + 1)];
            if (verb == "hide" || verb == "show") {
                o.SetActive(verb == "show");
            } else if (verb == "disable" || verb == "enable") {
                o.GetComponent<VirtualCamera>()->SetEnabled(verb == "enable");
            } else if (verb == "raise") {
                // Changes the number without activating the camera again, so this case is won by
                // priority alone, 100 over 10.
                o.GetComponent<VirtualCamera>()->priority = 100;
            }
        }
        fixture.Step();
        EXPECT_EQ(fixture.Live(), c.live);
    }
}

TEST_F(CameraBrainTest, FirstLiveCameraCutsInAndTheViewHoldsWithoutOne) {
    VirtualCamera& a = AddCam("A", {3, 4, 5});
    a.GetTransform().SetEulerAngles({30, 10, 0});
    // Puts the main camera far from A, so the position checked below can only come from the brain,
    // and a blend from here would show as a point in between.
    mainObject->GetTransform().SetPosition({-9, -9, -9});
    Step();
    EXPECT_EQ(Live(), "A");
    EXPECT_FALSE(brain->IsBlending());
    // Progress reads 1 whenever no blend is running, not 0.
    EXPECT_EQ(brain->BlendProgress(), 1.0f);
    ExpectNear(ViewPosition(), {3, 4, 5});
    EXPECT_LT(Quat::Angle(ViewRotation(), Quat::Euler(30, 10, 0)), 0.01f);

    // With no camera running the view stays where it was, and the next one cuts in again.
    cams["A"]->SetActive(false);
    Step();
    EXPECT_EQ(Live(), "none");
    ExpectNear(ViewPosition(), {3, 4, 5});
    AddCam("B", {7, 0, 0});
    Step();
    // The default blend lasts 1 s, so a blend would still show {3, 4, 5} in this frame. The step
    // without a live camera is what makes this a cut.
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(ViewPosition(), {7, 0, 0});
}

// The level flow's switch at the start of a battle: the preparation camera's object goes
// inactive, the battle camera's becomes active.
TEST_F(CameraBrainTest, SwitchingCamerasBlendsOverTheBlendTimeAndEndsExactly) {
    VirtualCamera& mm = AddCam("MMCam", {0, 14, -15});
    mm.GetTransform().SetEulerAngles({45, 0, 0});
    VirtualCamera& gp = AddCam("GPCam", {0, 16, -12}, 10, false);
    gp.GetTransform().SetEulerAngles({55, 0, 0});
    // Rules name the cameras' scene objects, the one being left first and the one being entered
    // second.
    brain->customBlends = {{"MMCam", "GPCam", {1.0f, Ease::Linear}}};
    Step();
    ASSERT_EQ(Live(), "MMCam");

    // Both changes fall between two steps. A step in between would find no camera running, and
    // GPCam would then cut in instead of blending.
    cams["MMCam"]->SetActive(false);
    cams["GPCam"]->SetActive(true);
    std::vector<float> progress;
    std::vector<float> zs;
    // Nine frames bring the progress from 0 to 1; three more show that it stays there.
    for (int frame = 0; frame < 12; ++frame) {
        Step();
        EXPECT_EQ(Live(), "GPCam");
        progress.push_back(brain->BlendProgress());
        zs.push_back(ViewPosition().z);
    }
    // The switch frame still shows the old view; eight frames of 1/8 s later the blend is over.
    const std::vector<float> expected = {0,     0.125f, 0.25f, 0.375f, 0.5f, 0.625f,
                                         0.75f, 0.875f, 1,     1,      1,    1};
    EXPECT_EQ(progress, expected);
    EXPECT_FLOAT_EQ(zs[0], -15.0f);
    EXPECT_FLOAT_EQ(zs[4], -13.5f);  // halfway, with a linear ease
    // With a linear ease z can only rise, from -15 to -12; a step back would be a jerk in the
    // view.
    for (size_t i = 1; i < zs.size(); ++i) {
        EXPECT_GE(zs[i], zs[i - 1]);
    }
    EXPECT_FALSE(brain->IsBlending());
    // Compared exactly: a finished blend shows the camera's own position, with no rounding left
    // from interpolation.
    EXPECT_EQ(ViewPosition(), Vec3(0, 16, -12));
    EXPECT_LT(Quat::Angle(ViewRotation(), gp.Pose().rotation), 1e-3f);
}

TEST_F(CameraBrainTest, BlendFollowsTheEaseAndATargetThatMoves) {
    AddCam("A", {0, 0, 0});
    // B ties with A on priority and wins by being activated later, so A can stay active through
    // the blend.
    VirtualCamera& b = AddCam("B", {0, 0, 8}, 10, false);
    brain->defaultBlend = {1.0f, Ease::InQuad};
    Step();
    cams["B"]->SetActive(true);
    Step(3);  // 0.25 s into the blend
    // InQuad squares its input: 0.25 gives 0.0625, so z is 0.5.
    EXPECT_FLOAT_EQ(ViewPosition().z, 8.0f * engine::EvaluateEase(Ease::InQuad, 0.25f));
    // The blend aims at where the camera is now, not where it was at the switch.
    b.GetTransform().SetPosition({0, 0, 16});
    Step();
    // 0.375 squared is 0.140625, and that share of the new distance 16 is 2.25.
    EXPECT_FLOAT_EQ(ViewPosition().z, 16.0f * engine::EvaluateEase(Ease::InQuad, 0.375f));
    // Five more eighths take the progress from 0.375 to 1.
    Step(5);
    EXPECT_EQ(ViewPosition(), Vec3(0, 0, 16));
}

TEST_F(CameraBrainTest, ZeroBlendTimeCuts) {
    AddCam("MMCam", {0, 0, 0});
    AddCam("GPCam", {5, 0, 0}, 10, false);
    // The fixture's default would blend for 1 s, so a cut shows that the rule for this pair was
    // used and that a time of 0 finishes in the switch frame.
    brain->customBlends = {{"MMCam", "GPCam", {0.0f, Ease::Linear}}};
    Step();
    cams["MMCam"]->SetActive(false);
    cams["GPCam"]->SetActive(true);
    Step();
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(brain->BlendProgress(), 1.0f);
    EXPECT_EQ(ViewPosition(), Vec3(5, 0, 0));
}

// A blend cut short by another switch, or by the old camera's destruction, starts from what
// was on screen: the view never jumps.
TEST(CameraBrain, InterruptedBlendStartsFromTheViewOnScreen) {
    for (const char* interruption : {"switch", "destroy"}) {
        SCOPED_TRACE(interruption);
        Rig f;
        f.AddCam("A", {0, 0, 0});
        f.AddCam("B", {8, 0, 0}, 10, false);
        // C is activated after A, but its priority of 5 keeps it from being elected until the test
        // makes way for it.
        f.AddCam("C", {0, 8, 0}, 5);
        f.Step();
        f.cams["B"]->SetActive(true);
        // The switch frame has progress 0 and the other four add 1/8 each, so x is half of 8.
        f.Step(5);  // half way to B
        Vec3 before = f.ViewPosition();
        ASSERT_EQ(before, Vec3(4, 0, 0));
        if (std::string(interruption) == "switch") {
            f.Cam("C").priority = 50;
        } else {
            // With A off, C is the only camera left to elect once B is gone.
            f.cams["A"]->SetActive(false);
            f.world.Destroy(f.cams["B"]);  // at the end of this frame; C takes over next frame
            // B is still live during this step, so the blend moves on from x = 4 to 5, and the
            // view has to be read again for the comparison.
            f.Step();
            before = f.ViewPosition();
        }
        // C takes over here. The new blend is at progress 0, so it must show the last view,
        // although that point is no camera's own pose.
        f.Step();
        EXPECT_TRUE(f.brain->IsBlending());
        EXPECT_EQ(f.ViewPosition(), before);
        f.Step(8);
        // The live camera is C in both rounds, and eight steps after the switch frame complete the
        // blend.
        EXPECT_EQ(f.ViewPosition(), f.Cam(f.Live()).Pose().position);
    }
}

TEST_F(CameraBrainTest, ReenabledBrainCutsToTheLiveCamera) {
    AddCam("A", {0, 0, 0});
    AddCam("B", {8, 0, 0}, 10, false);
    Step();
    // The rendering camera is off while the switch happens (a result screen, an evolved
    // model view): when it comes back it shows the live camera at once.
    mainObject->SetActive(false);
    cams["B"]->SetActive(true);
    Step();
    mainObject->SetActive(true);
    Step();
    // A blend from A would still show x = 0 in this frame. Coming back on counts as a fresh start
    // with no old view to leave from.
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_EQ(ViewPosition(), Vec3(8, 0, 0));
}

TEST_F(CameraBrainTest, BlendRulesMatchExactPairThenAnyToThenFromAny) {
    // The default and each rule have a different time, so the time returned tells which one
    // matched.
    brain->defaultBlend = {9, Ease::Linear};
    // The exact pair A to B wins although it is listed after two wildcard rules that also fit. A
    // rule with time 0 is still a match, so C to D gives 0 and not the default 9. An empty name on
    // the leaving side fits "*".
    brain->customBlends = {
        {"A", "*", {3, Ease::Linear}},
        {"*", "B", {2, Ease::Linear}},
        {"A", "B", {1, Ease::Linear}},
        {"C", "D", {0, Ease::OutBack}},
    };
    struct Case {
        const char* from;
        const char* to;
        float time;
    };
    for (const Case& c : {Case{"A", "B", 1}, Case{"C", "B", 2}, Case{"A", "C", 3},
                          Case{"C", "D", 0}, Case{"D", "C", 9}, Case{"", "B", 2}}) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(brain->BlendBetween(c.from, c.to).time, c.time);
    }
}

TEST_F(CameraBrainTest, OnlyTheLiveCamerasShakeMovesTheViewAndOnlyWhileItRuns) {
    VirtualCamera& live = AddCam("Live", {1, 2, 3}, 20);
    live.GetTransform().SetEulerAngles({45, 0, 0});
    auto& liveShake = live.GetSceneObject().AddComponent<engine::CameraShake>();
    VirtualCamera& idle = AddCam("Idle", {0, 0, 0}, 10);
    auto& idleShake = idle.GetSceneObject().AddComponent<engine::CameraShake>();
    Step();
    // The pose at rest, which the view must match whenever no shake of the live camera is running.
    const engine::CameraPose rest = live.Pose();

    // This camera is running but not live, so even a strong shake on it must leave the view alone.
    idleShake.Shake(5, 1);
    Step();
    EXPECT_EQ(ViewPosition(), rest.position);
    EXPECT_LT(Quat::Angle(ViewRotation(), rest.rotation), 1e-3f);

    liveShake.Shake(2.5f, 0.5f);
    Step();
    Vec3 offset = ViewPosition() - rest.position;
    EXPECT_GT(offset.Magnitude(), 1e-4f);
    // The noise is in the camera's own axes and bounded by the amplitude.
    ExpectNear(rest.rotation.Inverse() * offset, liveShake.PositionNoise(), 1e-5f);
    // The noise on each axis is at most the amplitude times the gain, so the longest offset is the
    // diagonal of that cube, the square root of 3 (about 1.7321) times as long.
    EXPECT_LE(offset.Magnitude(), 2.5f * liveShake.positionGain * 1.7321f);
    EXPECT_GT(Quat::Angle(ViewRotation(), rest.rotation), 1e-3f);

    // With the step already taken this makes 5 x 0.125 = 0.625 s since the shake began.
    Step(4);  // past the half second
    EXPECT_FALSE(liveShake.IsShaking());
    // Exact equality shows that no part of the shake stays behind in the view once it is over.
    EXPECT_EQ(ViewPosition(), rest.position);
    EXPECT_LT(Quat::Angle(ViewRotation(), rest.rotation), 1e-3f);
}

TEST(VirtualCamera, PoseAddsFollowLookAtAndOffsetInTheCamerasAxes) {
    engine::World world;
    SceneObject& target = world.Add(SceneObject::Create("Target"));
    target.GetTransform().SetPosition({10, 0, 0});
    struct Case {
        const char* what;
        bool follow;
        bool lookAt;
        // Runs along the camera's own axes. Turned 90 degrees right, its forward is +x and its
        // right is -z, so an offset of {1, 0, 0} lands at {0, 0, -1}.
        Vec3 offset;
        Vec3 position;
        Vec3 forward;
    };
    // The camera object stands at the origin turned 90 degrees right (forward +x).
    const Case cases[] = {
        {"its object's pose", false, false, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"offset along its own forward", false, false, {0, 0, 2}, {2, 0, 0}, {1, 0, 0}},
        {"offset along its own right", false, false, {1, 0, 0}, {0, 0, -1}, {1, 0, 0}},
        {"follow with a world offset", true, false, {0, 0, 0}, {10, 5, -5}, {1, 0, 0}},
        {"look at the target", false, true, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"look at the target, offset after aiming", false, true, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}},
        {"follow and look down at it, offset after aiming",
         true,
         true,
         {0, 0, 1},
         Vec3{10, 5, -5} + Vec3{0, -1, 1}.Normalized(),
         Vec3{0, -1, 1}.Normalized()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto o = SceneObject::Create("Cam");
        o->GetTransform().SetEulerAngles({0, 90, 0});
        auto& cam = o->AddComponent<VirtualCamera>();
        cam.offset = c.offset;
        // Set in every case but used only with a follow target, and along world axes: a target at
        // {10, 0, 0} puts the camera at {10, 5, -5}. Turned with the camera, it would give {5, 5,
        // 0}.
        cam.followOffset = {0, 5, -5};
        if (c.follow) {
            cam.follow = &target.GetTransform();
        }
        // The aim is taken before the offset is added. An offset of {0, 1, 0} lifts the camera
        // from the origin, yet its forward stays {1, 0, 0} instead of tipping down towards the
        // target.
        if (c.lookAt) {
            cam.lookAt = &target.GetTransform();
        }
        world.Add(std::move(o));
        // Read before any step has run, so the pose has to be worked out from the targets on
        // request.
        engine::CameraPose pose = cam.Pose();
        ExpectNear(pose.position, c.position);
        ExpectNear(pose.rotation * Vec3::Forward(), c.forward);
        // The pose the camera writes back to its object each frame must not feed the offset
        // into the next frame's pose: with still targets the view stays where it is.
        for (int frame = 0; frame < 3; ++frame) {
            world.Step(Dt);
        }
        pose = cam.Pose();
        ExpectNear(pose.position, c.position);
        ExpectNear(pose.rotation * Vec3::Forward(), c.forward);
        // The removal is carried out by the step that follows, so the next case starts with only
        // the target in the world.
        world.Destroy(&cam.GetSceneObject());
        world.Step(Dt);
    }

    // A look-at target on the camera itself keeps its rotation.
    auto o = SceneObject::Create("Cam");
    auto& cam = o->AddComponent<VirtualCamera>();
    // A target at the camera's own position gives a direction of zero length, which cannot be
    // aimed along.
    cam.lookAt = &o->GetTransform();
    world.Add(std::move(o));
    ExpectNear(cam.Pose().rotation * Vec3::Forward(), Vec3::Forward());
    world.Destroy(&cam.GetSceneObject());
    world.Step(Dt);
}

TEST(VirtualCamera, ATargetThatGoesAwayLeavesTheViewWhereItWas) {
    engine::World world;
    SceneObject& target = world.Add(SceneObject::Create("Target"));
    target.GetTransform().SetPosition({3, 0, 4});
    auto o = SceneObject::Create("Cam");
    auto& cam = o->AddComponent<VirtualCamera>();
    cam.follow = &target.GetTransform();
    cam.followOffset = {0, 2, -5};
    cam.lookAt = &target.GetTransform();
    world.Add(std::move(o));
    // This step writes the pose back to the camera's object, so there is a last view to hold once
    // the target is gone.
    world.Step(Dt);
    const engine::CameraPose aimed = cam.Pose();
    // The target's {3, 0, 4} plus the follow offset {0, 2, -5}.
    ExpectNear(aimed.position, {3, 2, -1});

    world.Destroy(&target);
    // The target is removed at the end of the first step; the second is the first to run without
    // it.
    world.Step(Dt);
    world.Step(Dt);
    // lookAt is assigned from a pointer but tests false once its target is gone, so the camera can
    // tell a lost target from a live one.
    EXPECT_FALSE(cam.lookAt);
    const engine::CameraPose held = cam.Pose();
    ExpectNear(held.position, aimed.position);
    ExpectNear(held.rotation * Vec3::Forward(), aimed.rotation * Vec3::Forward());
    // The direction from the camera at {3, 2, -1} to the target at {3, 0, 4}, still held without
    // the target.
    ExpectNear(held.rotation * Vec3::Forward(), Vec3{0, -2, 5}.Normalized());
}

TEST(CameraBrainWorlds, CamerasOfAnotherWorldAreNeverLive) {
    // Stays alive around the inner world with a camera of priority 1000. If the two worlds shared
    // one list of cameras, it would beat the inner one's priority of 1.
    engine::World outer;
    auto far = SceneObject::Create("Outer");
    far->AddComponent<VirtualCamera>().priority = 1000;
    outer.Add(std::move(far));
    {
        engine::World inner;
        auto main = SceneObject::Create("Main");
        // This object has no Camera component: the brain elects a live camera without one.
        auto& brain = main->AddComponent<CameraBrain>();
        inner.Add(std::move(main));
        auto near = SceneObject::Create("Inner");
        near->AddComponent<VirtualCamera>().priority = 1;
        inner.Add(std::move(near));
        inner.Step(Dt);
        ASSERT_NE(brain.LiveCamera(), nullptr);
        EXPECT_EQ(brain.LiveCamera()->GetSceneObject().Name(), "Inner");
    }
}

}  // namespace

// A half turn round from a high view to a close-up facing back: the shortest arc tilts the
// picture on the way; a level blend keeps the horizon level and the view looking down.
TEST(CameraBrain, ALevelBlendTurnsByHeadingAndPitchWithoutRolling) {
    using engine::CameraBrain;
    using engine::Quat;
    using engine::Vec3;
    const Quat from = Quat::Euler(45, 0, 0);
    const Quat to = Quat::Euler(38, 180, 0);
    // Both ends are included, so the blend must meet the starting and the final pitch as well as
    // those in between.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        SCOPED_TRACE(t);
        const Quat q = CameraBrain::LevelBlend(from, to, t);
        const Vec3 forward = q * Vec3::Forward();
        const Vec3 right = q * Vec3::Right();
        // The right axis stays horizontal as long as the view does not roll, whatever its heading
        // and pitch.
        EXPECT_NEAR(right.y, 0.0f, 1e-4f) << "no roll";
        // A positive pitch looks down, so forward.y is minus the sine of the pitch; the factor
        // turns radians into degrees. Halfway, the expected pitch is 45 - 7 x 0.5 = 41.5.
        const float pitch = std::asin(-forward.y) * 57.29578f;
        EXPECT_NEAR(pitch, 45.0f + (38.0f - 45.0f) * t, 1e-2f);
    }
    const Vec3 end = CameraBrain::LevelBlend(from, to, 1.0f) * Vec3::Forward();
    const Vec3 wanted = to * Vec3::Forward();
    // The pitch checks say nothing about heading. The x and z of forward show that the half turn
    // was completed.
    EXPECT_NEAR(end.x, wanted.x, 1e-4f);
    EXPECT_NEAR(end.z, wanted.z, 1e-4f);
}
