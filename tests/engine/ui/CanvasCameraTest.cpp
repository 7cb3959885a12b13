#include <gtest/gtest.h>

#include <memory>

#include "engine/Camera.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

// A HUD canvas drawn through a camera, with one full-screen image, over an overlay canvas
// that is always there.
struct CanvasCameraTest : ::testing::Test {
    World world;
    SceneObject& cameraObject = world.Add(SceneObject::Create("MainCamera"));
    Camera& camera = cameraObject.AddComponent<Camera>();
    Canvas& hud = AddCanvasWithImage("Hud", 0);
    Canvas& overlay = AddCanvasWithImage("Overlay", -1);

    Canvas& AddCanvasWithImage(const char* name, int order) {
        auto o = SceneObject::Create(name);
        auto& canvas = o->AddComponent<Canvas>();
        canvas.sortingOrder = order;
        auto image = SceneObject::Create(std::string(name) + "Image");
        image->AddComponent<RectTransform>().SetStretch();
        image->AddComponent<Image>();
        o->AddChild(std::move(image));
        world.Add(std::move(o));
        return canvas;
    }
    std::string Top() {
        SceneObject* hit = UiRaycaster::Raycast(world, {100, 100});
        return hit ? hit->Name() : "";
    }
};

TEST_F(CanvasCameraTest, ACanvasBoundToACameraShowsAndTakesHitsOnlyWhileTheCameraRuns) {
    EXPECT_TRUE(hud.IsShown());
    hud.SetRenderCamera(&camera);
    EXPECT_TRUE(hud.IsShown());
    EXPECT_EQ(Top(), "HudImage");

    cameraObject.SetActive(false);
    EXPECT_FALSE(hud.IsShown());
    EXPECT_EQ(Top(), "OverlayImage");
    cameraObject.SetActive(true);
    camera.SetEnabled(false);
    EXPECT_FALSE(hud.IsShown());
    camera.SetEnabled(true);
    EXPECT_EQ(Top(), "HudImage");

    // Unbound again, it is an overlay: always drawn.
    hud.SetRenderCamera(nullptr);
    cameraObject.SetActive(false);
    EXPECT_TRUE(hud.IsShown());
    EXPECT_TRUE(overlay.IsShown());
}

TEST_F(CanvasCameraTest, ACanvasWhoseCameraIsDestroyedIsHidden) {
    hud.SetRenderCamera(&camera);
    world.Destroy(&cameraObject);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(hud.RenderCamera(), nullptr);
    EXPECT_FALSE(hud.IsShown());
    EXPECT_EQ(Top(), "OverlayImage");
}

}  // namespace
}  // namespace engine
