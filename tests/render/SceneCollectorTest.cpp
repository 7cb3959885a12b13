/*
 * Builds small scenes in a real World, runs the collector over them and checks what it gathers:
 * the camera, opaque and translucent meshes, world bars, sprites, overlays and particle systems.
 * The lookups for meshes and textures are answered by FakeResources with a few fixed numbers, so
 * the number in a collected item shows which name was asked for. A test adds its objects, calls
 * Collect and then reads the lists; a later change to the scene shows after another Collect.
 */
#include "render/SceneCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/MeshRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using render::SceneCollector;

// An unknown mesh gives -1, because 0 is a valid mesh number here (box). An unknown texture gives
// 0, which none of the listed textures uses.
class FakeResources : public SceneCollector::Resources {
public:
    int Mesh(const std::string& kind) override {
        auto it = meshes.find(kind);
        return it == meshes.end() ? -1 : it->second;
    }
    uint32_t Texture(const std::string& name, bool sprite) override {
        // Both maps have the same type, so the conditional yields a reference to one of them, not
        // a copy. The next line must choose by the same flag, as an iterator may be compared just
        // with the end of its own map.
        auto it = (sprite ? sprites : textures).find(name);
        return it == (sprite ? sprites : textures).end() ? 0 : it->second;
    }
    std::map<std::string, int> meshes{{"box", 0}, {"melee_stage1", 1}, {"crest", 2}};
    std::map<std::string, uint32_t> textures{{"team_blue", 7}};
    std::map<std::string, uint32_t> sprites{{"bar_green", 9}, {"cell", 11}};
};

class SceneCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The build list has to be set before scene 0 can be loaded. Its single entry has a null
        // second field, so the tests add the objects they need themselves.
        world.SetBuildList({{"Test", nullptr}});
        ASSERT_TRUE(world.LoadSceneNow(0));
    }
    // The position is local to the parent, or to the world when there is none. Ownership moves
    // into the world, and the caller goes on with the reference that Add returns.
    SceneObject& Add(const std::string& name, Vec3 position = {},
                     engine::Transform* parent = nullptr) {
        auto o = SceneObject::Create(name);
        o->GetTransform().SetLocalPosition(position);
        return world.Add(std::move(o), parent);
    }
    void Collect() { collector.Collect(world, resources); }

    engine::World world;
    FakeResources resources;
    SceneCollector collector;
};

TEST_F(SceneCollectorTest, PicksTheMainCameraElseTheFirstActiveOne) {
    // active belongs to the object and enabled to the camera component, so a camera can be
    // switched off in two separate ways.
    struct CameraSetup {
        const char* name;
        bool mainTag;
        bool active;
        bool enabled;
    };
    struct Case {
        const char* what;
        std::vector<CameraSetup> cameras;
        const char* expected;  // null: none
    };
    // Cameras are added in the order listed, which is what "first" refers to: in the second case
    // Model and Late both qualify and Model is expected.
    const Case cases[] = {
        {"the tagged one wins over an earlier one",
         {{"Other", false, true, true}, {"Main", true, true, true}},
         "Main"},
        {"an inactive main camera falls back to the first active",
         {{"Main", true, false, true}, {"Model", false, true, true}, {"Late", false, true, true}},
         "Model"},
        {"a disabled camera does not count",
         {{"Main", true, true, false}, {"Model", false, true, true}},
         "Model"},
        {"no camera at all", {{"Main", true, false, true}}, nullptr},
    };
    for (const Case& c : cases) {
        // Loads the scene afresh so that cameras from the case before cannot be picked.
        world.LoadSceneNow(0);
        for (const CameraSetup& setup : c.cameras) {
            SceneObject& o = Add(setup.name);
            if (setup.mainTag) {
                o.SetTag("MainCamera");
            }
            o.AddComponent<engine::Camera>().SetEnabled(setup.enabled);
            o.SetActive(setup.active);
        }
        Collect();
        const engine::Camera* cam = collector.Camera();
        // c.expected is null for the case without a usable camera, so it must be tested before the
        // name comparison.
        if (!c.expected) {
            EXPECT_EQ(cam, nullptr) << c.what;
        } else {
            ASSERT_NE(cam, nullptr) << c.what;
            EXPECT_EQ(cam->GetSceneObject().Name(), c.expected) << c.what;
        }
    }
}

TEST_F(SceneCollectorTest, AViewPresentingACameraDrawsThroughItWhileTheMainCameraRuns) {
    SceneObject& main = Add("Main");
    main.SetTag("MainCamera");
    main.AddComponent<engine::Camera>();
    SceneObject& reveal = Add("Reveal", {0, -200, 0});
    engine::Camera& model =
        Add("ModelCamera", {}, &reveal.GetTransform()).AddComponent<engine::Camera>();
    // The view and its camera both hang under Reveal, so deactivating that one object switches off
    // the pair. The main camera stays active throughout; the canvas's view camera wins over it
    // while the view is shown.
    SceneObject& view = Add("View", {}, &reveal.GetTransform());
    auto& canvas = view.AddComponent<engine::Canvas>();
    canvas.SetViewCamera(&model);

    Collect();
    EXPECT_EQ(collector.Camera(), &model);
    reveal.SetActive(false);
    Collect();
    // Asserted before the name is read, since Camera gives null when there is none.
    ASSERT_NE(collector.Camera(), nullptr);
    EXPECT_EQ(collector.Camera()->GetSceneObject().Name(), "Main");
}

TEST_F(SceneCollectorTest, MeshesCarryWorldMatricesAndSplitByAlpha) {
    SceneObject& unit = Add("Unit", {1, 0, 2});
    unit.GetTransform().SetLocalScale({2, 2, 2});
    SceneObject& body = Add("Body", {0, 0, 0}, &unit.GetTransform());
    auto& mesh = body.AddComponent<engine::MeshRenderer>();
    mesh.mesh = "melee_stage1";
    mesh.material.mainTexture = "team_blue";
    SceneObject& crest = Add("Crest", {0, 1.9f, 0}, &body.GetTransform());
    crest.AddComponent<engine::MeshRenderer>().mesh = "crest";
    SceneObject& glass = Add("Glass", {0, 0, 5});
    // Alpha 0.5 in the material is what sends this one to the translucent list; its mesh name is
    // left at the default.
    auto& glassMesh = glass.AddComponent<engine::MeshRenderer>();
    glassMesh.material.color = {1, 1, 1, 0.5f};
    // Two ways to be left out: this object is inactive, and the next one has its component
    // disabled. Of five renderers, two opaque and one translucent remain.
    SceneObject& hidden = Add("Hidden");
    hidden.AddComponent<engine::MeshRenderer>();
    hidden.SetActive(false);
    SceneObject& off = Add("Off");
    off.AddComponent<engine::MeshRenderer>().SetEnabled(false);

    Collect();
    ASSERT_EQ(collector.Opaque().size(), 2u);
    ASSERT_EQ(collector.Translucent().size(), 1u);
    // The body is expected before the crest, parent before child, so the indexes below depend on
    // the order of collection.
    const auto& b = collector.Opaque()[0];
    EXPECT_EQ(b.mesh, 1);
    EXPECT_EQ(b.texture, 7u);
    EXPECT_TRUE(b.blob);
    const auto& c = collector.Opaque()[1];
    EXPECT_EQ(c.mesh, 2);
    EXPECT_EQ(c.texture, 0u);
    EXPECT_FALSE(c.blob);  // part of the body: no second shadow disc
    const Vec3 crestTop = c.model.TransformPoint({0, 1, 0});
    // The collected matrix is compared with the engine's own transform of the same point, in this
    // case through two parents.
    const Vec3 expected = crest.GetTransform().TransformPoint({0, 1, 0});
    EXPECT_NEAR(crestTop.x, expected.x, 1e-5f);
    EXPECT_NEAR(crestTop.y, expected.y, 1e-5f);
    EXPECT_NEAR(crestTop.z, expected.z, 1e-5f);
    // Worked by hand, so an error shared by both routes would show: the point lies 1.9 + 1 = 2.9
    // above the unit, and the unit's scale of 2 makes it 5.8.
    EXPECT_NEAR(crestTop.y, 2 * 2.9f, 1e-5f);
}

TEST_F(SceneCollectorTest, WorldBarsAreImagesUnderNoCanvas) {
    SceneObject& ui = Add("Canvas");
    ui.AddComponent<engine::Canvas>();
    SceneObject& button = Add("Button", {}, &ui.GetTransform());
    button.AddComponent<engine::Image>();

    SceneObject& root = Add("HealthBarRoot", {0, 2.3f, 0});
    // The scale is set on the root, yet the images sit on its children, so the bar sizes below
    // show that the world scale is used.
    root.GetTransform().SetLocalScale({2, 1.5f, 1});
    SceneObject& back = Add("HealthBarBack", {}, &root.GetTransform());
    back.AddComponent<engine::Image>().color = {0, 0, 0, 0.6f};
    SceneObject& fill = Add("HealthBar", {}, &back.GetTransform());
    auto& bar = fill.AddComponent<engine::Image>();
    bar.sprite = "bar_red";  // not among the sprites: falls back to plain red
    bar.type = engine::ImageType::Filled;
    // Beyond full on purpose, to show that the collected fill is held at 1.
    bar.fillAmount = 1.7f;
    SceneObject& enemy = Add("EnemyBar", {3, 0, 0});
    auto& right = enemy.AddComponent<engine::Image>();
    right.sprite = "bar_green";
    right.type = engine::ImageType::Filled;
    // Filled from the right, a quarter-full bar shows the right quarter of its texture, which
    // starts at u = 1 - 0.25 = 0.75.
    right.fillOrigin = engine::FillOrigin::Right;
    right.fillAmount = 0.25f;

    Collect();
    const auto& bars = collector.Bars();
    ASSERT_EQ(bars.size(), 3u);  // the canvas's image is the UI's
    EXPECT_FLOAT_EQ(bars[0].width, SceneCollector::BarWidth * 2);
    EXPECT_FLOAT_EQ(bars[0].height, SceneCollector::BarHeight * 1.5f);
    EXPECT_NEAR(bars[0].position.y, 2.3f, 1e-6f);
    // The back was not made a Filled image, so it counts as full, and without a sprite name its
    // texture is 0.
    EXPECT_FLOAT_EQ(bars[0].fill, 1.0f);
    EXPECT_EQ(bars[0].texture, 0u);
    EXPECT_FLOAT_EQ(bars[1].fill, 1.0f);  // clamped
    // The missing sprite's colour comes from the fallback, as the test sets no colour on this
    // image.
    EXPECT_GT(bars[1].color.r, bars[1].color.g + 0.5f);
    EXPECT_LT(bars[0].sequence, bars[1].sequence);  // the back draws before its fill
    EXPECT_EQ(bars[2].texture, 9u);
    EXPECT_FLOAT_EQ(bars[2].fill, 0.25f);
    EXPECT_FLOAT_EQ(bars[2].u0, 0.75f);
}

TEST_F(SceneCollectorTest, SpritesLieOnTheGroundOrFaceTheCamera) {
    SceneObject& cell = Add("Cell", {2, 0.02f, -5});
    auto& marker = cell.AddComponent<engine::SpriteRenderer>();
    marker.sprite = "cell";
    marker.size = {2, 3};
    SceneObject& hand = Add("Hand", {0, 1, 0});
    // Half scale halves the size given below: 1.2 by 1.6 becomes 0.6 by 0.8.
    hand.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    auto& pointer = hand.AddComponent<engine::SpriteRenderer>();
    pointer.sprite = "missing";
    pointer.faceCamera = true;
    pointer.size = {1.2f, 1.6f};
    SceneObject& guide = Add("Guide", {0, 2, 0});
    auto& over = guide.AddComponent<engine::SpriteRenderer>();
    over.faceCamera = true;
    over.overlay = true;
    SceneObject& fx = Add("Sparks");
    auto& ps = fx.AddComponent<engine::ParticleSystem>();
    // With the rate at zero the particles come from the burst. Play and Simulate must run before
    // Collect so that some are alive by then.
    ps.burst = 5;
    ps.rate = 0;
    ps.Play();
    ps.Simulate(0.05f);
    SceneObject& idle = Add("Idle");
    // Neither started by the scene nor played by hand, so it has no particles and must not be
    // collected.
    idle.AddComponent<engine::ParticleSystem>().playOnAwake = false;

    Collect();
    const auto& sprites = collector.Sprites();
    // Three sprite renderers were added, but the overlay is kept out of this list. The one with
    // the missing sprite stays, with texture 0.
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0].texture, 11u);
    EXPECT_FALSE(sprites[0].faceCamera);
    // The sprite is a unit square in the XZ plane, stretched by its size: x = 2 + 0.5 * 2 = 3 and
    // z = -5 + 0.5 * 3 = -3.5.
    const Vec3 corner = sprites[0].model.TransformPoint({0.5f, 0, 0.5f});
    EXPECT_NEAR(corner.x, 3.0f, 1e-5f);
    EXPECT_NEAR(corner.z, -3.5f, 1e-5f);
    EXPECT_TRUE(sprites[1].faceCamera);
    EXPECT_EQ(sprites[1].texture, 0u);
    EXPECT_FLOAT_EQ(sprites[1].width, 0.6f);
    EXPECT_FLOAT_EQ(sprites[1].height, 0.8f);
    // An overlay is drawn apart, over everything else.
    ASSERT_EQ(collector.Overlays().size(), 1u);
    EXPECT_NEAR(collector.Overlays()[0].position.y, 2.0f, 1e-6f);
    // Only systems with live particles are drawn.
    ASSERT_EQ(collector.Particles().size(), 1u);
    // Compared by address: the list points at the component in the scene, so an entry is valid
    // just as long as that component lives.
    EXPECT_EQ(collector.Particles()[0], &ps);
}

}  // namespace
