#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../support/ExpectNear.h"
#include "../../support/Frame.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

constexpr float Eps = 1e-3f;
// A 1080x1920 canvas on a 540x960 screen (half a pixel per unit) holding a panel scaled by 2 and,
// in it, a 100x50 badge centred on the panel's centre: a unit of the badge's anchored position
// is one screen pixel.
class AnchoredPosition : public testing::Test {
protected:
    AnchoredPosition() {
        Screen::SetResolution(540, 960);
        auto canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<Canvas>().referenceResolution = {1080, 1920};
        SceneObject& panelObject = canvasObject->AddChild(SceneObject::Create("Panel"));
        panel = &panelObject.AddComponent<RectTransform>();
        panel->sizeDelta = {400, 400};
        panelObject.GetTransform().SetLocalScale({2, 2, 1});
        SceneObject& badgeObject = panelObject.AddChild(SceneObject::Create("Badge"));
        badge = &badgeObject.AddComponent<RectTransform>();
        badge->sizeDelta = {100, 50};
        world.Add(std::move(canvasObject));
    }
    ~AnchoredPosition() override { Screen::Reset(); }

    World world;
    RectTransform* panel = nullptr;
    RectTransform* badge = nullptr;
};

// The screen centre is (270, 480); the badge is 100x50 pixels there.
constexpr Rect BadgeAtHome{220, 455, 100, 50};

TEST_F(AnchoredPosition, IsTheTransformsLocalXY) {
    Transform& t = badge->GetTransform();
    t.SetLocalPosition({30, -20, 7});
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(30, -20));
    ExpectRectNear(badge->ScreenRect(), {250, 435, 100, 50}, "moved through the transform");

    badge->SetAnchoredPosition({-40, 15});
    EXPECT_EQ(t.LocalPosition(), Vec3(-40, 15, 7)) << "z is the caller's";
    ExpectRectNear(badge->ScreenRect(), {180, 470, 100, 50}, "moved through the rect");

    // A stretch drops the offsets, not the depth.
    badge->SetStretch(10);
    EXPECT_EQ(t.LocalPosition(), Vec3(0, 0, 7));

    // A copy carries its place in its transform.
    badge->sizeDelta = {100, 50};
    badge->SetAnchoredPosition({5, 6});
    auto copy = World::Clone(badge->GetSceneObject());
    EXPECT_EQ(copy->GetComponent<RectTransform>()->AnchoredPosition(), Vec2(5, 6));

    // Off any object there is no transform: nothing to read, nothing written.
    RectTransform loose;
    loose.SetAnchoredPosition({1, 2});
    EXPECT_EQ(loose.AnchoredPosition(), Vec2());
}

TEST_F(AnchoredPosition, TweensOfTheLocalPositionMoveTheScreenRect) {
    Transform& t = badge->GetTransform();
    ExpectRectNear(badge->ScreenRect(), BadgeAtHome, "before");
    Tweens::MoveLocal(t, {100, 0, 0}, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 15; ++i) {
        world.Step(Frame);
    }
    const float halfway = badge->ScreenRect().x - BadgeAtHome.x;
    EXPECT_GT(halfway, 30.0f);
    EXPECT_LT(halfway, 70.0f);
    for (int i = 0; i < 30; ++i) {
        world.Step(Frame);
    }
    ExpectRectNear(badge->ScreenRect(), {320, 455, 100, 50}, "after");
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(100, 0));

    // Moving the parent carries the child with it, by the parent's scale.
    Tweens::MoveLocal(panel->GetTransform(), {0, 20, 0}, 0.1f);
    for (int i = 0; i < 10; ++i) {
        world.Step(Frame);
    }
    ExpectRectNear(badge->ScreenRect(), {320, 465, 100, 50}, "with its parent");
}

TEST_F(AnchoredPosition, ScreenPivotGoesThroughCanvasAndParentScale) {
    struct Case {
        const char* what;
        Vec2 anchor, pivot;
        Vec2 screenPoint;
    };
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {-50, 480}},
        {"corner anchor, corner pivot", {0, 0}, {0, 0}, {600, 10}},
        {"top anchor, bottom pivot", {.5f, 1}, {.5f, 0}, {270, 0}},
    };
    for (const Case& c : cases) {
        badge->anchorMin = badge->anchorMax = c.anchor;
        badge->pivot = c.pivot;
        badge->SetAnchoredPosition({13, -8});
        badge->SetScreenPivot(c.screenPoint);
        const Vec2 got = badge->ScreenPivot();
        EXPECT_NEAR(got.x, c.screenPoint.x, Eps) << c.what;
        EXPECT_NEAR(got.y, c.screenPoint.y, Eps) << c.what;
        const Rect r = badge->ScreenRect();
        EXPECT_NEAR(r.x + c.pivot.x * r.width, c.screenPoint.x, Eps) << c.what;
        EXPECT_NEAR(r.y + c.pivot.y * r.height, c.screenPoint.y, Eps) << c.what;
    }

    // Under a parent scaled to nothing there is no place to move to.
    panel->GetTransform().SetLocalScale({0, 0, 1});
    badge->SetAnchoredPosition({13, -8});
    badge->SetScreenPivot({0, 0});
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(13, -8));
}

// A world move adds up the parents' local positions: it agrees with the layout when every
// level is anchored at its parent's pivot, and not otherwise.
TEST_F(AnchoredPosition, WorldMovesMatchTheLayoutOnlyThroughCentredParents) {
    panel->GetTransform().SetLocalScale({1, 1, 1});
    panel->SetAnchoredPosition({100, 50});
    Transform& t = badge->GetTransform();
    t.SetPosition({130, 40, 0});
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(30, -10));
    // Canvas centre (540, 960) plus the world point, at half a pixel per unit.
    ExpectRectNear(badge->ScreenRect(), {310, 487.5f, 50, 25}, "centred chain");

    panel->anchorMin = panel->anchorMax = {0, 0};
    t.SetPosition({130, 40, 0});
    EXPECT_EQ(badge->AnchoredPosition(), Vec2(30, -10));
    // The panel's pivot now sits at the canvas's corner, not its centre.
    ExpectRectNear(badge->ScreenRect(), {40, 7.5f, 50, 25}, "corner-anchored parent");
}

}  // namespace
}  // namespace engine
