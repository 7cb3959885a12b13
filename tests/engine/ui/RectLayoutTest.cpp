/*
 * Checks how anchors, pivot, anchored position, size and local scale become a rect, and how a
 * canvas derives the scale between its units and screen pixels. WorldRect answers in canvas units
 * and ScreenRect in pixels; the two agree when the scale is 1. Screen is global state shared by
 * the tests, so those that change it call Screen::Reset at the end, by hand or through the
 * fixture's destructor. The expected numbers for the default canvas rely on that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../support/ExpectNear.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Neighbouring floats near 2000 are about 0.00012 apart, so a thousandth leaves room for a few
// roundings.
constexpr float LayoutEps = 1e-3f;

// Layout needs no world: it is plain arithmetic over a (template) tree.
class RectLayout : public ::testing::Test {
protected:
    RectLayout() : m_canvasObject(SceneObject::Create("Canvas")) {
        canvas = &m_canvasObject->AddComponent<Canvas>();
    }
    // Resetting here covers the whole fixture, even when a test stops early on a failure.
    ~RectLayout() override { Screen::Reset(); }

    // Leaves the new rect's anchors and pivot at their defaults. The scale test below counts on
    // those being centred.
    static RectTransform& AddRect(SceneObject& parent, const std::string& name) {
        SceneObject& o = parent.AddChild(SceneObject::Create(name));
        return o.AddComponent<RectTransform>();
    }
    // Fixed size, anchored and pivoted at the parent's bottom-left.
    static RectTransform& AddCornerRect(SceneObject& parent, const std::string& name, Rect r) {
        RectTransform& rt = AddRect(parent, name);
        rt.anchorMin = rt.anchorMax = rt.pivot = {0.0f, 0.0f};
        rt.SetAnchoredPosition(r.Min());
        rt.sizeDelta = r.Size();
        return rt;
    }

    SceneObject& Root() { return *m_canvasObject; }

    // Points at a component of the object owned by m_canvasObject and is valid only as long as
    // that object lives.
    Canvas* canvas = nullptr;

private:
    std::unique_ptr<SceneObject> m_canvasObject;
};

// The rect covers x from 10 up to but not including 110, and y from 20 up to but not including 70.
TEST(RectContains, HalfOpenEdges) {
    const Rect r(10, 20, 100, 50);
    struct Case {
        Vec2 point;
        bool inside;
    };
    const std::vector<Case> cases = {
        {{50, 40}, true},        {{10, 20}, true},    // bottom-left corner is in
        {{109.9f, 69.9f}, true}, {{110, 40}, false},  // right edge is out
        {{50, 70}, false},       {{9.9f, 40}, false}, {{50, 19.9f}, false}, {{-50, -40}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    EXPECT_FALSE(Rect(5, 5, 0, 0).Contains({5, 5})) << "an empty rect holds nothing";
    // Neighbours sharing an edge never both claim a point on it.
    const Rect left(0, 0, 100, 100), right(100, 0, 100, 100);
    EXPECT_NE(left.Contains({100, 50}), right.Contains({100, 50}));
}

// The size is the anchor span times the parent's size, plus sizeDelta. The pivot's place is the
// point between the two anchors given by the pivot fraction, plus the anchored position, and the
// bottom-left lies pivot times size before it.
TEST_F(RectLayout, AnchorsPivotAndSizeGiveTheRect) {
    // The canvas is 1080 x 1920 units at the default screen and reference.
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected;
    };
    // Take "right column": the width is 0 + 200 and the height 1920 - 200 = 1720. The pivot lands
    // at (1080, 960), so the bottom-left is 1080 - 200 = 880 and 960 - 860 = 100.
    const std::vector<Case> cases = {
        {"centred fixed size",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 100},
         {490, 910, 100, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 50}, {10, 20, 200, 50}},
        {"top-right corner, inset",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 40},
         {970, 1870, 100, 40}},
        {"pivot left of centre",
         {.5f, .5f},
         {.5f, .5f},
         {0, .5f},
         {0, 0},
         {100, 100},
         {540, 910, 100, 100}},
        {"full stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {0, 0, 1080, 1920}},
        {"stretch with insets",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {0, 0},
         {-40, -100},
         {20, 50, 1040, 1820}},
        {"stretch, pivot bottom-left takes the whole shrink on the right",
         {0, 0},
         {1, 1},
         {0, 0},
         {30, 0},
         {-60, 0},
         {30, 0, 1020, 1920}},
        {"bottom bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 0}, {0, 150}, {0, 0, 1080, 150}},
        {"right column", {1, 0}, {1, 1}, {1, .5f}, {0, 0}, {200, -200}, {880, 100, 200, 1720}},
        {"middle half of the width, raised",
         {.25f, .5f},
         {.75f, .5f},
         {.5f, .5f},
         {0, 100},
         {0, 80},
         {270, 1020, 540, 80}},
    };
    for (const Case& c : cases) {
        // The cases pile up as siblings under one canvas, which is harmless because a rect depends
        // on its parent and not on its siblings.
        RectTransform& rt = AddRect(Root(), c.name);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.SetAnchoredPosition(c.anchoredPosition);
        rt.sizeDelta = c.sizeDelta;
        ExpectRectNear(rt.WorldRect(), c.expected, c.name);
        // At scale 1 the pixels are the units.
        ExpectRectNear(rt.ScreenRect(), c.expected, c.name);
    }
}

TEST_F(RectLayout, ChildrenAreLaidOutInTheirParentsRect) {
    RectTransform& panel = AddCornerRect(Root(), "Panel", {100, 200, 400, 300});
    SceneObject& p = panel.GetSceneObject();

    RectTransform& fill = AddRect(p, "Fill");
    // Ten units come off every side: the corner moves from (100,200) to (110,210), and the size
    // drops by 20 in both directions.
    fill.SetStretch(10);
    ExpectRectNear(fill.WorldRect(), {110, 210, 380, 280}, "inset fill");

    RectTransform& badge = AddRect(p, "Badge");
    // The panel's top-right corner is (500,500), so a 50-unit badge hung from it starts at
    // (450,450).
    badge.anchorMin = badge.anchorMax = badge.pivot = {1, 1};
    badge.sizeDelta = {50, 50};
    ExpectRectNear(badge.WorldRect(), {450, 450, 50, 50}, "top-right badge");

    // A plain object between two rects fills its parent, so it changes nothing.
    SceneObject& group = p.AddChild(SceneObject::Create("Group"));
    RectTransform& inner = AddRect(group, "Inner");
    inner.SetStretch();
    ExpectRectNear(inner.WorldRect(), panel.WorldRect(), "through a plain object");
}

TEST_F(RectLayout, LocalScaleScalesTheSubtreeAboutThePivot) {
    RectTransform& panel = AddRect(Root(), "Panel");
    panel.sizeDelta = {400, 200};  // centred: 340..740 x 860..1060
    // The centre stays at (540,960) while the size halves to 200 x 100, which puts the bottom-left
    // at (440,910).
    panel.GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    ExpectRectNear(panel.WorldRect(), {440, 910, 200, 100}, "panel about its centre");

    // The child's offsets and size shrink with the parent, not only its anchors.
    RectTransform& corner = AddRect(panel.GetSceneObject(), "Corner");
    // The scaled panel's top-right is (640,1010). The offset of -10 shrinks to -5 and the size of
    // 40 to 20, so the child ends at (635,1005) and starts at (615,985).
    corner.anchorMin = corner.anchorMax = corner.pivot = {1, 1};
    corner.SetAnchoredPosition({-10, -10});
    corner.sizeDelta = {40, 40};
    ExpectRectNear(corner.WorldRect(), {615, 985, 20, 20}, "child of a scaled panel");

    // A mirrored element flips about its pivot and still reads as a positive-size rect.
    RectTransform& flipped = AddCornerRect(Root(), "Flipped", {100, 100, 200, 50});
    // The pivot is the left edge at x = 100, so mirroring sends the 200 units to the left, from
    // -100 to 100. The width must still come out as 200, not -200.
    flipped.GetTransform().SetLocalScale({-1, 1, 1});
    ExpectRectNear(flipped.WorldRect(), {-100, 100, 200, 50}, "mirrored");
}

TEST_F(RectLayout, WithoutACanvasTheScreenIsTheRoot) {
    // A size other than the default shows that the rect follows the current screen and not a fixed
    // 1080 x 1920.
    Screen::SetResolution(1536, 2048);
    auto loose = SceneObject::Create("Loose");
    RectTransform& rt = loose->AddComponent<RectTransform>();
    rt.SetStretch();
    EXPECT_EQ(rt.GetCanvas(), nullptr);
    ExpectRectNear(rt.WorldRect(), {0, 0, 1536, 2048}, "world");
    ExpectRectNear(rt.ScreenRect(), {0, 0, 1536, 2048}, "screen");

    // The canvas object's own rect is the whole canvas, whatever its fields say.
    RectTransform& own = Root().AddComponent<RectTransform>();
    // If the fields counted, this rect would be 5 x 5 instead of the full canvas.
    own.sizeDelta = {5, 5};
    ExpectRectNear(own.WorldRect(), canvas->CanvasRect(), "canvas object");
}

// The scale is the width ratio to the power (1 - match) times the height ratio to the power match.
// For 1536 x 2048 the ratios are 1.422222 and 1.066667, and halfway between them is the root of
// their product, 1.231681; a plain average would give 1.244444. Match values outside 0 to 1 act as
// the nearer end.
TEST(UiCanvasScale, LogBlendOfWidthAndHeightRatios) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    const std::vector<Case> cases = {
        {1080, 1920, 0.0f, 1.0f},      {1080, 1920, 0.5f, 1.0f},
        {1080, 1920, 1.0f, 1.0f},      {1536, 2048, 0.0f, 1.422222f},
        {1536, 2048, 0.5f, 1.231681f}, {1536, 2048, 1.0f, 1.066667f},
        {2160, 3840, 0.5f, 2.0f},      {720, 1600, 0.5f, 0.745356f},
        {1536, 2048, 1.7f, 1.066667f}, {1536, 2048, -3.0f, 1.422222f},  // clamped
    };
    for (const Case& c : cases) {
        Screen::SetResolution(c.width, c.height);
        auto o = SceneObject::Create("Canvas");
        Canvas& canvas = o->AddComponent<Canvas>();
        canvas.matchWidthOrHeight = c.match;
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 " match " + std::to_string(c.match);
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5f) << what;
        // Size and scale must undo each other on both axes, so the canvas fills the screen
        // whichever ratio wins.
        EXPECT_NEAR(canvas.Size().x * canvas.ScaleFactor(), c.width, LayoutEps) << what;
        EXPECT_NEAR(canvas.Size().y * canvas.ScaleFactor(), c.height, LayoutEps) << what;
    }
    Screen::Reset();
}

TEST(UiCanvasScale, ScreenRectsFollowTheScale) {
    Screen::SetResolution(1536, 2048);
    struct Case {
        float match;
        Vec2 canvasSize;
    };
    // Match 0 keeps the reference width: 2048 / 1.422222 gives a height of 1440. Match 1 keeps the
    // reference height: 1536 / 1.066667 gives a width of 1440.
    for (const Case& c : std::vector<Case>{{0.0f, {1080, 1440}}, {1.0f, {1440, 1920}}}) {
        auto root = SceneObject::Create("Canvas");
        Canvas& canvas = root->AddComponent<Canvas>();
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.Size().x, c.canvasSize.x, LayoutEps);
        EXPECT_NEAR(canvas.Size().y, c.canvasSize.y, LayoutEps);

        RectTransform& full =
            root->AddChild(SceneObject::Create("Full")).AddComponent<RectTransform>();
        full.SetStretch();
        ExpectRectNear(full.ScreenRect(), {0, 0, 1536, 2048}, "stretch covers the screen");

        RectTransform& box =
            root->AddChild(SceneObject::Create("Box")).AddComponent<RectTransform>();
        // The box keeps its default centred anchors, so its middle falls on the screen's centre,
        // (768,1024), at either scale. Only its pixel width changes, to about 142 or 107.
        box.sizeDelta = {100, 100};
        const float s = canvas.ScaleFactor();
        const Rect r = box.ScreenRect();
        EXPECT_NEAR(r.Center().x, 768, LayoutEps);
        EXPECT_NEAR(r.Center().y, 1024, LayoutEps);
        EXPECT_NEAR(r.width, 100 * s, LayoutEps);
        EXPECT_NEAR(box.WorldRect().width, 100, LayoutEps) << "canvas units do not scale";
    }
    Screen::Reset();
}

TEST(UiCanvasScale, BadReferenceFallsBackToOneAndSaysSoOnce) {
    LogCapture log;
    Screen::SetResolution(1536, 2048);
    auto o = SceneObject::Create("Broken");
    Canvas& canvas = o->AddComponent<Canvas>();
    // A reference width of zero allows no width ratio, so the scale falls back to 1.
    canvas.referenceResolution = {0, 1920};
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f);
    // The second call is there for the count below: it must return the fallback again without
    // another warning.
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1.0f);
    int warnings = 0;
    for (const LogEntry& e : log.Entries()) {
        // The comparison adds 0 or 1, so this counts the entries that name the object and passes
        // over unrelated ones.
        warnings += e.message.find("'Broken'") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
    Screen::Reset();
}

TEST(UiScreen, DefaultsAndRefusedValues) {
    // Starts from the defaults whatever earlier tests did to the shared screen.
    Screen::Reset();
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
    EXPECT_EQ(Screen::RefreshRate(), 60);
    LogCapture log;
    Screen::SetResolution(0, 500);
    // One bad side refuses the whole pair: the valid width of 800 must not be kept, as the check
    // for 1080 shows.
    Screen::SetResolution(800, -1);
    Screen::SetRefreshRate(0);
    Screen::SetDpi(-1);
    EXPECT_EQ(Screen::Width(), 1080);
    EXPECT_EQ(Screen::Height(), 1920);
    EXPECT_EQ(Screen::RefreshRate(), 60);
    EXPECT_FLOAT_EQ(Screen::Dpi(), Screen::DefaultDpi);
    // One entry for each of the four refused calls.
    EXPECT_EQ(log.Entries().size(), 4u);
    // Refusals leave nothing stuck: a valid size is still accepted afterwards.
    Screen::SetResolution(1536, 2048);
    EXPECT_EQ(Screen::Size(), Vec2(1536, 2048));
    Screen::Reset();
}

}  // namespace
}  // namespace engine
