#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

using Names = std::vector<std::string>;

// A HUD under a view that presents a model camera's picture, and an ad canvas above both;
// each canvas has one full-screen image.
struct CanvasCameraTest : ::testing::Test {
    World world;
    Canvas& hud = AddCanvasWithImage("Hud", 0);
    Canvas& view = AddCanvasWithImage("View", 10);
    Canvas& ads = AddCanvasWithImage("Ads", 2000);
    SceneObject& cameraObject = view.GetSceneObject().AddChild(SceneObject::Create("ModelCam"));
    Camera& camera = cameraObject.AddComponent<Camera>();

    CanvasCameraTest() { ads.GetSceneObject().SetActive(false); }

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
    Names All() {
        Names names;
        for (SceneObject* o : UiRaycaster::RaycastAll(world, {100, 100})) {
            names.push_back(o->Name());
        }
        return names;
    }
};

TEST_F(CanvasCameraTest, AViewOfARunningCameraCoversTheCanvasesBelowIt) {
    constexpr int Nothing = std::numeric_limits<int>::min();
    EXPECT_EQ(Canvas::LowestUncoveredOrder(world), Nothing);
    EXPECT_EQ(All(), (Names{"ViewImage", "HudImage"}));

    view.SetViewCamera(&camera);
    EXPECT_TRUE(view.PresentsCameraView());
    EXPECT_EQ(Canvas::LowestUncoveredOrder(world), 10);
    EXPECT_EQ(All(), (Names{"ViewImage"}));
    // What is sorted above the view still draws and takes the pointer.
    ads.GetSceneObject().SetActive(true);
    EXPECT_EQ(All(), (Names{"AdsImage", "ViewImage"}));
    ads.GetSceneObject().SetActive(false);

    // The camera off, the view hidden, or the camera gone: nothing is covered.
    camera.SetEnabled(false);
    EXPECT_EQ(Canvas::LowestUncoveredOrder(world), Nothing);
    camera.SetEnabled(true);
    view.GetSceneObject().SetActive(false);
    EXPECT_FALSE(view.PresentsCameraView());
    EXPECT_EQ(All(), (Names{"HudImage"}));
    view.GetSceneObject().SetActive(true);
    world.Destroy(&cameraObject);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(view.ViewCamera(), nullptr);
    EXPECT_EQ(All(), (Names{"ViewImage", "HudImage"}));
}

TEST_F(CanvasCameraTest, TheTopmostPresentingCanvasNamesTheCameraTheViewIsDrawnThrough) {
    EXPECT_EQ(Canvas::PresentedCamera(world), nullptr);
    view.SetViewCamera(&camera);
    EXPECT_EQ(Canvas::PresentedCamera(world), &camera);

    // A second view above the first (a reveal over a reveal) shows its own camera.
    Camera& adCamera =
        ads.GetSceneObject().AddChild(SceneObject::Create("AdCam")).AddComponent<Camera>();
    ads.SetViewCamera(&adCamera);
    EXPECT_EQ(Canvas::PresentedCamera(world), &camera);  // the ad canvas is hidden
    ads.GetSceneObject().SetActive(true);
    EXPECT_EQ(Canvas::PresentedCamera(world), &adCamera);
    adCamera.SetEnabled(false);
    EXPECT_EQ(Canvas::PresentedCamera(world), &camera);

    view.GetSceneObject().SetActive(false);
    EXPECT_EQ(Canvas::PresentedCamera(world), nullptr);
}

}  // namespace
}  // namespace engine
