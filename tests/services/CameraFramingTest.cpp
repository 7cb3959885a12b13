/*
 * Checks how cameras frame the scene: an offset derived from the screen's aspect, a timed step
 * back, a label tilting toward the camera, a rig read from JSON, and the blends and shakes of the
 * shipped gameplay scene. The first tests build small worlds by hand and advance them in steps of
 * a sixtieth of a second. The components do their start-up work in the first step, so screen size,
 * angles and tuning must be set before it. The last group drives a whole game session through a
 * headless host, with the shipped cameras found through the game manager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/ExpectNear.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "content/GameContent.h"
#include "content/NodeBuilder.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/data/DataError.h"
#include "flow/GameManager.h"
#include "services/HightAdjust.h"
#include "services/LookAtCam.h"

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using services::HightAdjust;
using services::LookAtCam;

// Every test leaves the screen as the host found it.
struct CameraFramingTest : ::testing::Test {
    // The screen size outlives the worlds built in a test, so a size set by AdjustedCamera would
    // otherwise carry over into the next test.
    void TearDown() override { engine::Screen::Reset(); }
};

// A virtual camera with an authored offset and angles, adjusted for the screen when it starts.
struct AdjustedCamera {
    // The three components differ and none is zero, so a result that replaced the authored offset
    // instead of adding to it, or mixed up the axes, would show.
    static constexpr Vec3 Authored{0.5f, 1.0f, -2.0f};
    static constexpr Vec3 Angles{45, 0, 0};

    engine::World world;
    // Both pointers refer to components of an object the world owns; they are good only as long as
    // this rig lives.
    engine::VirtualCamera* cam = nullptr;
    HightAdjust* adjust = nullptr;

    // Builds the camera and runs one frame, so a test receives it already adjusted. The resolution
    // comes first because the adjustment reads the aspect during that frame; the angles and the
    // authored offset must also be there by then, since they are recorded as the starting values.
    explicit AdjustedCamera(const HightAdjust& tuning = HightAdjust(),
                            int width = engine::Screen::DefaultWidth,
                            int height = engine::Screen::DefaultHeight) {
        engine::Screen::SetResolution(width, height);
        auto o = SceneObject::Create("MMCam");
        o->GetTransform().SetLocalEulerAngles(Angles);
        cam = &o->AddComponent<engine::VirtualCamera>();
        cam->offset = Authored;
        adjust = &o->AddComponent<HightAdjust>(tuning);
        world.Add(std::move(o));
        world.Step(1.0f / 60);
    }
    // Runs one frame more than the time needs, so that an animation of that length has surely
    // ended: Seconds(1) makes 61 steps and Seconds(0.5f) makes 31.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60) + 1; ++i) {
            world.Step(1.0f / 60);
        }
    }
};

// On each axis the offset is the first tuning value times the aspect (width / height), minus the
// second, then clamped. For the custom row the aspect is 1080 / 1920 = 0.5625, so y = 1 * 0.5625 -
// 0.5 = 0.0625 and z = 2 * 0.5625 - 0 = 1.125, both within their clamps. X stays at zero.
TEST_F(CameraFramingTest, HightAdjustOffsetsFollowTheAspectWithinTheClamps) {
    HightAdjust custom;
    custom.YoffsetEq = {1.0f, 0.5f};
    custom.camClampY = {-1.0f, 1.0f};
    custom.ZoffsetEq = {2.0f, 0.0f};
    custom.camClampZ = {0.0f, 10.0f};
    struct Case {
        const char* what;
        int width, height;
        // Null stands for the component's default tuning.
        const HightAdjust* tuning;
        Vec3 offset;
    };
    const Case cases[] = {
        {"phone 1080 x 1920", 1080, 1920, nullptr, {0, -0.75f, 1.0925f}},
        {"tablet 1536 x 2048: depth at its upper clamp", 1536, 2048, nullptr, {0, -0.75f, 2.75f}},
        {"tall phone 1080 x 2400", 1080, 2400, nullptr, {0, -0.75f, 0.098f}},
        {"landscape: both clamped", 2048, 1536, nullptr, {0, -0.75f, 2.75f}},
        {"very tall: depth at its lower clamp", 720, 2400, nullptr, {0, -0.75f, 0}},
        {"scene overrides inside their clamps", 1080, 1920, &custom, {0, 0.0625f, 1.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AdjustedCamera rig(c.tuning ? *c.tuning : HightAdjust(), c.width, c.height);
        ExpectNear(rig.adjust->Offset, c.offset);
        // The camera gets the sum while init keeps the authored value. On the 1080 x 1920 phone, y
        // is 1 - 0.75 = 0.25 and z is -2 + 1.0925 = -0.9075.
        ExpectNear(rig.cam->offset, AdjustedCamera::Authored + c.offset);
        EXPECT_EQ(rig.adjust->init, AdjustedCamera::Authored);
        ExpectNear(rig.adjust->initAngle, AdjustedCamera::Angles);
    }
}

TEST_F(CameraFramingTest, HightAdjustAdaptsOnceAtSceneStart) {
    AdjustedCamera rig;
    const Vec3 phone = rig.cam->offset;
    // A later change of resolution is not followed by itself. The camera must keep exactly the
    // same offset until adjustHeight is called, hence the exact comparison below.
    engine::Screen::SetResolution(1536, 2048);
    rig.Seconds(0.1f);
    EXPECT_EQ(rig.cam->offset, phone);
    // Asked again, it adds to the authored offset, not to the last result.
    rig.adjust->adjustHeight();
    // Depth becomes -2 + 2.75 = 0.75. Adding to the previous result would give -0.9075 + 2.75 =
    // 1.8425 instead.
    ExpectNear(rig.cam->offset, AdjustedCamera::Authored + Vec3{0, -0.75f, 2.75f});
}

// Without a camera on its object the component still works out its offset and can still tilt, but
// it warns that there is nothing to move.
TEST_F(CameraFramingTest, HightAdjustWithoutAVirtualCameraOnlyComputes) {
    engine::LogCapture captured;
    engine::World world;
    auto o = SceneObject::Create("Bare");
    auto& adjust = o->AddComponent<HightAdjust>();
    world.Add(std::move(o));
    world.Step(1.0f / 60);
    ExpectNear(adjust.Offset, {0, -0.75f, 1.0925f});
    EXPECT_TRUE(captured.Contains(engine::LogLevel::Warning, "no virtual camera"));
    adjust.SetpBack(2);  // tilts all the same, with no offset to move
    // 70 frames outlast the one-second tilt. Two steps at 3 degrees each give the 6 degrees
    // expected below.
    for (int i = 0; i < 70; ++i) {
        world.Step(1.0f / 60);
    }
    ExpectNear(adjust.GetTransform().LocalEulerAngles(), {6, 0, 0}, 1e-2f);
}

// Steps are clamped to the range 0 to 5. Each one moves the camera back by 1 in depth and tilts it
// 3 degrees further, so 8 steps count as 5: depth -5 and 15 degrees on top of the authored 45.
TEST_F(CameraFramingTest, SetpBackClampsItsStepsAndTakesOneSecond) {
    struct Case {
        float first;  // a step back taken and completed beforehand (-100: none)
        float steps;
        float effective;
    };
    for (Case c :
         {Case{-100, 2, 2}, Case{-100, 5, 5}, Case{-100, 8, 5}, Case{3, -1, 0}, Case{3, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "SetpBack(" << c.steps << ")");
        AdjustedCamera rig;
        // Targets are measured from the framed position, not from where the camera currently
        // stands. That is why 0 or -1 after a step back of 3 brings it back to the framing rather
        // than leaving it at 3.
        const Vec3 framed = rig.adjust->init + rig.adjust->Offset;
        if (c.first != -100) {
            rig.adjust->SetpBack(c.first);
            rig.Seconds(1);
            ExpectNear(rig.cam->offset, framed - Vec3{0, 0, c.first});
        }
        rig.adjust->SetpBack(c.steps);
        rig.Seconds(0.5f);
        // Half way in time the camera is moving but not there yet.
        const Vec3 target = framed - Vec3{0, 0, c.effective};
        if (rig.cam->offset.z != target.z) {
            EXPECT_GT(std::abs(rig.cam->offset.z - target.z), 1e-3f);
        }
        rig.Seconds(0.5f);
        ExpectNear(rig.cam->offset, target);
        ExpectNear(rig.adjust->GetTransform().LocalEulerAngles(),
                   AdjustedCamera::Angles + Vec3{3 * c.effective, 0, 0}, 1e-2f);
    }
}

// The label aims at a point with its own x and the camera's y and z. From (3, 0, 2) with the
// camera at (0, 14, -15) that point is (3, 14, -15), so the direction is (0, 14, -17) before
// normalizing and has no sideways part.
TEST_F(CameraFramingTest, LookAtCamTiltsTowardTheCameraButNeverTurnsSideways) {
    struct Case {
        Vec3 position;
        float parentYaw;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0}, {{3, 0, 2}, 0}, {{-4, 1, 10}, 0}, {{5, 20, -30}, 0}, {{-2, 0.5f, 1}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position.x << "," << c.position.y << ","
                                        << c.position.z << " under yaw " << c.parentYaw);
        engine::World world;
        SceneObject& camera = world.Add(SceneObject::Create("MainCamera"));
        camera.GetTransform().SetPosition({0, 14, -15});
        SceneObject& parent = world.Add(SceneObject::Create("Parent"));
        // The turned parent shows that the result holds in world space: a rotation written as a
        // local one would come out 30 degrees off.
        parent.GetTransform().SetEulerAngles({0, c.parentYaw, 0});
        auto o = SceneObject::Create("Label");
        // Starts with pitch, yaw and roll all non-zero, so each of them has to be overwritten for
        // the checks to pass.
        o->GetTransform().SetEulerAngles({10, 70, 20});
        auto& look = o->AddComponent<LookAtCam>();
        look.cam = &camera.GetTransform();
        SceneObject& label = parent.AddChild(std::move(o));
        // Set only after the label has its parent, because this is a world position and the
        // parent's yaw is part of the conversion.
        label.GetTransform().SetPosition(c.position);
        world.Step(1.0f / 60);

        Vec3 forward = label.GetTransform().Forward();
        EXPECT_NEAR(forward.x, 0, 1e-5f);
        ExpectNear(look.position, {c.position.x, 14, -15});
        ExpectNear(forward, (look.position - c.position).Normalized());
        // Upright: no roll either.
        EXPECT_NEAR(label.GetTransform().Up().x, 0, 1e-5f);
        EXPECT_GT(label.GetTransform().Up().y, 0);

        // It keeps turning as the camera moves.
        camera.GetTransform().SetPosition({0, 2, 20});
        world.Step(1.0f / 60);
        ExpectNear(label.GetTransform().Forward(),
                   (Vec3{c.position.x, 2, 20} - c.position).Normalized());
    }
}

// With no camera assigned and none to be found, the component warns and leaves the rotation alone.
TEST_F(CameraFramingTest, LookAtCamWithoutAMainCameraSaysSoAndStaysPut) {
    engine::LogCapture captured;
    engine::World world;
    auto o = SceneObject::Create("Label");
    o->GetTransform().SetEulerAngles({0, 30, 0});
    o->AddComponent<LookAtCam>();
    SceneObject& label = world.Add(std::move(o));
    world.Step(1.0f / 60);
    EXPECT_TRUE(captured.Contains(engine::LogLevel::Warning, "finds no main camera"));
    ExpectNear(label.GetTransform().EulerAngles(), {0, 30, 0}, 1e-2f);
}

// ---- Built from data ----

std::unique_ptr<SceneObject> BuildNode(const char* text) {
    nlohmann::json json = nlohmann::json::parse(text);
    // The name given to the data node reappears in error messages, which the test of broken data
    // relies on.
    content::NodeBuilder builder;
    return builder.Build(engine::DataNode("cameras.json", json));
}

// Keys left out of the data keep the component's defaults, and "*" in a blend rule matches a
// camera of any name, here GPCam.
TEST_F(CameraFramingTest, NodeBuilderMakesTheRigFromData) {
    auto main = BuildNode(R"({"name": "MainCamera", "camera": {},
        "cameraBrain": {"cameraRig": {
            "defaultBlend": {"time": 0.5, "ease": "outBack"},
            "customBlends": [{"from": "MMCam", "to": "GPCam", "time": 2},
                             {"from": "*", "to": "UnlockCam", "time": 0, "ease": "linear"}]}}})");
    auto* brain = main->GetComponent<engine::CameraBrain>();
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->defaultBlend.time, 0.5f);
    EXPECT_EQ(brain->defaultBlend.ease, engine::Ease::OutBack);
    ASSERT_EQ(brain->customBlends.size(), 2u);
    // A rule without its own ease takes the default one.
    EXPECT_EQ(brain->BlendBetween("MMCam", "GPCam").time, 2.0f);
    EXPECT_EQ(brain->BlendBetween("MMCam", "GPCam").ease, engine::Ease::OutBack);
    EXPECT_EQ(brain->BlendBetween("GPCam", "UnlockCam").time, 0.0f);
    EXPECT_EQ(brain->BlendBetween("GPCam", "UnlockCam").ease, engine::Ease::Linear);

    auto cam = BuildNode(R"({"name": "MMCam", "cameraShake": {"positionGain": 0.2},
        "virtualCamera": {"priority": 15, "offset": [0, 1, 2]},
        "hightAdjust": {"ZoffsetEq": [1, 2], "camClampY": [-3, 3]}, "lookAtCam": {}})");
    auto* vc = cam->GetComponent<engine::VirtualCamera>();
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(vc->priority, 15);
    EXPECT_EQ(vc->offset, Vec3(0, 1, 2));
    auto* adjust = cam->GetComponent<HightAdjust>();
    ASSERT_NE(adjust, nullptr);
    EXPECT_EQ(adjust->ZoffsetEq, Vec2(1, 2));
    EXPECT_EQ(adjust->camClampY, Vec2(-3, 3));
    // YoffsetEq is not in the data, so it must equal that of a freshly made component.
    EXPECT_EQ(adjust->YoffsetEq, HightAdjust().YoffsetEq);
    EXPECT_EQ(cam->GetComponent<engine::CameraShake>()->positionGain, 0.2f);
    EXPECT_NE(cam->GetComponent<LookAtCam>(), nullptr);
}

// Each row breaks one rule, and the error must name both the offending part and the source file.
// Empty objects are fine where a component has defaults, but lookAtCam has to be an object, a pair
// needs two numbers, and a minimum may not exceed its maximum.
TEST_F(CameraFramingTest, NodeBuilderRefusesBrokenRigData) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"name": "A", "hightAdjust": {}})", "needs a \"virtualCamera\""},
        {R"({"name": "A", "virtualCamera": {}, "hightAdjust": {"camClampZ": [3, 1]}})",
         "camClampZ: the minimum is above the maximum"},
        {R"({"name": "A", "virtualCamera": {}, "hightAdjust": {"YoffsetEq": [1]}})", "YoffsetEq"},
        {R"({"name": "A", "cameraBrain": {}})", "needs a \"camera\""},
        {R"({"name": "A", "camera": {},
             "cameraBrain": {"cameraRig": {"defaultBlend": {"ease": "wobbly"}}}})",
         "unknown ease 'wobbly'"},
        {R"({"name": "A", "camera": {},
             "cameraBrain": {"cameraRig": {"defaultBlend": {"time": -1}}}})",
         "defaultBlend.time"},
        {R"({"name": "A", "camera": {},
             "cameraBrain": {"cameraRig": {"customBlends": [{"from": "B", "to": ""}]}}})",
         "name both cameras"},
        {R"({"name": "A", "virtualCamera": {"priority": 5000}})", "priority"},
        {R"({"name": "A", "lookAtCam": true})", "lookAtCam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            BuildNode(c.json);
            // Reached only if the build did not throw. The failure is recorded without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "built";
        } catch (const engine::DataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("cameras.json"), std::string::npos);
        }
    }
}

// ---- The gameplay scene built from the shipped data ----

struct GameplayCameras : CameraFramingTest {
    std::shared_ptr<const content::GameContent> content;
    std::unique_ptr<app::GameSession> session;
    std::unique_ptr<engine::HeadlessHost> host;

    // A failed ASSERT here skips the test body but not TearDown, which therefore has to cope with
    // a host or session that was never created.
    void SetUp() override {
        content = testsupport::ShippedContent();
        ASSERT_TRUE(content);
        session = std::make_unique<app::GameSession>(content, app::GameSession::Settings{});
        host = std::make_unique<engine::HeadlessHost>(session->World());
        session->Start(false);
        host->StepFrame();
        ASSERT_TRUE(flow::GameManager::Instance);
        // The first run's free unit shakes the view as a purchase does; let it settle.
        host->StepFrames(30);
        ASSERT_FALSE(gm().MMCam->IsShaking());
    }
    void TearDown() override {
        // The host steps the session's world, so it goes first.
        host.reset();
        session.reset();
        CameraFramingTest::TearDown();
    }

    flow::GameManager& gm() { return *flow::GameManager::Instance; }
    engine::CameraBrain& brain() {
        return *gm().MainCamera->GetSceneObject().GetComponent<engine::CameraBrain>();
    }
    // Expects the object to carry a virtual camera; the result of the lookup is not checked.
    engine::VirtualCamera& Virtual(SceneObject& o) {
        return *o.GetComponent<engine::VirtualCamera>();
    }
    std::string Live() { return brain().LiveCamera()->GetSceneObject().Name(); }
    engine::Transform& View() { return gm().MainCamera->GetTransform(); }
};

TEST_F(GameplayCameras, PreparationShowsTheFramedMenuCameraAndTheBattleBlendsToItsOwn) {
    SceneObject& mm = gm().MMCam->GetSceneObject();
    SceneObject& gp = *gm().GPCam;
    ASSERT_NE(mm.GetComponent<HightAdjust>(), nullptr);
    ASSERT_NE(gp.GetComponent<HightAdjust>(), nullptr);
    EXPECT_GT(Virtual(*gm().UnlockCam).priority, Virtual(mm).priority);
    EXPECT_GT(Virtual(*gm().UnlockCam).priority, Virtual(gp).priority);

    ASSERT_EQ(Live(), "MMCam");
    EXPECT_FALSE(brain().IsBlending());
    // The menu camera's offset equals the pure phone adjustment, which means its authored offset
    // is zero.
    ExpectNear(Virtual(mm).offset, {0, -0.75f, 1.0925f});
    ExpectNear(View().Position(), Virtual(mm).Pose().position);

    gm().startGame();
    const float blendTime = brain().BlendBetween("MMCam", "GPCam").time;
    ASSERT_GT(blendTime, 0.0f);
    std::vector<float> progress;
    // The first frame is taken unconditionally because the blend begins only when the brain next
    // runs. The cap of 600 frames, ten seconds, ends the loop if the blend never finishes.
    while (progress.size() < 600 && (progress.empty() || brain().IsBlending())) {
        host->StepFrame();
        EXPECT_EQ(Live(), "GPCam");
        progress.push_back(brain().BlendProgress());
    }
    // The first sample marks the start, so it is not counted as elapsed time. A two-second blend
    // would pass with 120 to 122 samples.
    EXPECT_NEAR(static_cast<float>(progress.size() - 1) / 60.0f, blendTime, 1.5f / 60);
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GE(progress[i], progress[i - 1]);
    }
    ExpectNear(Virtual(gp).offset, {0, -0.75f, 1.0925f});
    ExpectNear(View().Position(), Virtual(gp).Pose().position, 1e-5f);
    // Compares by angle because a quaternion and its negation describe the same rotation.
    EXPECT_LT(engine::Quat::Angle(View().Rotation(), Virtual(gp).Pose().rotation), 1e-2f);
}

TEST_F(GameplayCameras, MergeShakeMovesTheViewThenSettles) {
    const Vec3 rest = View().Position();
    gm().MMCam->Shake(2.5f, 0.5f);
    host->StepFrames(3);
    EXPECT_GT(Vec3::Distance(View().Position(), rest), 1e-4f);
    // With the 3 frames before, this makes 33 frames or 0.55 s, just past the 0.5 given to Shake.
    // The view must then be back exactly, with no remainder left behind.
    host->StepFrames(30);
    EXPECT_EQ(View().Position(), rest);
}

TEST_F(GameplayCameras, LookAtCamFindsTheMainCameraThroughTheLevelFlow) {
    auto o = SceneObject::Create("Label");
    o->GetTransform().SetPosition({2, 0, 3});
    // The camera is deliberately not assigned, so the component has to find it by itself within
    // the next frame.
    auto& look = o->AddComponent<LookAtCam>();
    session->World().Add(std::move(o));
    host->StepFrame();
    ASSERT_TRUE(look.cam);
    EXPECT_EQ(look.cam.Get(), &View());
    EXPECT_NEAR(look.GetTransform().Forward().x, 0, 1e-5f);
}

}  // namespace
