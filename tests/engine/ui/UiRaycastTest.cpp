/*
 * Builds small canvases in a World and checks which elements UiRaycaster finds at a screen point,
 * and in what order. AddCanvas, AddElement and AddImage build the tree from the root down; NamesAt
 * then reads the full hit list from the top element downwards, while TopAt reads the first hit
 * alone. Apart from the canvas scale test, the cases use the default screen of 1080x1920, where
 * one canvas unit is one pixel, so an element's rect can be compared directly with the point. The
 * resolution is shared state, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

// The world takes ownership of the object, and the reference returned stays good only as long as
// the world keeps it. Children can still be added through it afterwards.
SceneObject& AddCanvas(World& world, const std::string& name, int sortingOrder = 0) {
    auto o = SceneObject::Create(name);
    o->AddComponent<Canvas>().sortingOrder = sortingOrder;
    return world.Add(std::move(o));
}

// An element covering `r` in its parent's rect, measured from the parent's bottom-left.
SceneObject& AddElement(SceneObject& parent, const std::string& name, Rect r) {
    auto o = SceneObject::Create(name);
    // The component has to sit on the object before its position is set: the anchored position
    // lives in the object's transform, and a RectTransform without an object ignores the call.
    auto& rt = o->AddComponent<RectTransform>();
    // With both anchors and the pivot in the bottom-left corner, the anchored position is the
    // element's own bottom-left corner. A rect of {100, 100, 200, 200} therefore covers 100 to 300
    // on both axes of its parent.
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.SetAnchoredPosition(r.Min());
    rt.sizeDelta = r.Size();
    return parent.AddChild(std::move(o));
}

SceneObject& AddImage(SceneObject& parent, const std::string& name, Rect r) {
    SceneObject& o = AddElement(parent, name, r);
    o.AddComponent<Image>();
    return o;
}

// Keeps the raycaster's order, topmost first, so one comparison checks both who is hit and who
// lies over whom. A miss gives an empty list.
std::vector<std::string> NamesAt(World& world, Vec2 p) {
    std::vector<std::string> names;
    for (SceneObject* o : UiRaycaster::RaycastAll(world, p)) {
        names.push_back(o->Name());
    }
    return names;
}

// Turns the null of a miss into an empty name, so that hits and misses can be compared in the same
// way.
std::string TopAt(World& world, Vec2 p) {
    SceneObject* o = UiRaycaster::Raycast(world, p);
    return o ? o->Name() : "";
}

// Resets the screen in its destructor, so the default resolution comes back however the test ends.
// Declare it before the world, so that the world is gone by the time the screen changes.
struct ScreenGuard {
    ~ScreenGuard() { Screen::Reset(); }
};

using Names = std::vector<std::string>;

TEST(UiRaycast, LaterInDrawingOrderIsOnTop) {
    World world;
    SceneObject& canvas = AddCanvas(world, "Canvas");
    // A covers 0 to 500, A1 100 to 300 and B 50 to 350, so (150, 150) lies in all three, (450,
    // 450) in A alone and (900, 900) in none.
    SceneObject& a = AddImage(canvas, "A", {0, 0, 500, 500});
    AddImage(a, "A1", {100, 100, 200, 200});
    SceneObject& b = AddImage(canvas, "B", {50, 50, 300, 300});

    // A child draws over its parent; a later sibling over the earlier one and its children.
    EXPECT_EQ(NamesAt(world, {150, 150}), (Names{"B", "A1", "A"}));
    EXPECT_EQ(TopAt(world, {150, 150}), "B");
    EXPECT_EQ(NamesAt(world, {450, 450}), (Names{"A"}));
    EXPECT_EQ(NamesAt(world, {900, 900}), Names{});
    EXPECT_EQ(UiRaycaster::Raycast(world, {900, 900}), nullptr);

    // The sibling order alone changes here, not a rect: B goes beneath A, and so beneath A's child
    // too.
    b.GetTransform().SetAsFirstSibling();
    EXPECT_EQ(NamesAt(world, {150, 150}), (Names{"A1", "A", "B"}));
}

TEST(UiRaycast, SortingOrderBeatsSceneOrder) {
    struct Case {
        int hudOrder, popupOrder;
        const char* top;
    };
    // The higher sorting order wins, negative ones included. On a tie, as in {3, 3}, the canvas
    // added later is on top.
    for (const Case& c :
         std::vector<Case>{{5, 0, "Hud"}, {0, 10, "Popup"}, {3, 3, "Popup"}, {-1, -2, "Hud"}}) {
        World w;
        auto hud = SceneObject::Create("HudCanvas");
        hud->AddComponent<Canvas>().sortingOrder = c.hudOrder;
        AddImage(*hud, "Hud", {0, 0, 300, 300});
        w.Add(std::move(hud));
        auto popup = SceneObject::Create("PopupCanvas");
        popup->AddComponent<Canvas>().sortingOrder = c.popupOrder;
        AddImage(*popup, "Popup", {100, 100, 300, 300});
        w.Add(std::move(popup));

        // The two images overlap from 100 to 300, so this point is inside both, while (50, 50) is
        // inside Hud only.
        SceneObject* top = UiRaycaster::Raycast(w, {200, 200});
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->Name(), c.top) << c.hudOrder << " vs " << c.popupOrder;
        // Where only one canvas has a graphic, that one is hit whatever the order.
        EXPECT_EQ(UiRaycaster::Raycast(w, {50, 50})->Name(), "Hud");
    }
}

// Each case changes one thing about Front or its holder. Front covers 100 to 200 and Back 0 to
// 400, so the probe at (150, 150) falls through to Back whenever Front lets it pass, and null is
// never the expected answer.
TEST(UiRaycast, WhatIsTransparentToHits) {
    struct Case {
        const char* name;
        bool frontIsText;
        std::function<void(SceneObject& holder, SceneObject& front)> change;
        const char* top;
    };
    const std::vector<Case> cases = {
        {"untouched image", false, [](SceneObject&, SceneObject&) {}, "Front"},
        {"raycastTarget off", false,
         [](SceneObject&, SceneObject& f) { f.GetComponent<Image>()->raycastTarget = false; },
         "Back"},
        {"object inactive", false, [](SceneObject&, SceneObject& f) { f.SetActive(false); },
         "Back"},
        {"parent inactive", false, [](SceneObject& h, SceneObject&) { h.SetActive(false); },
         "Back"},
        {"image component disabled", false,
         [](SceneObject&, SceneObject& f) { f.GetComponent<Image>()->SetEnabled(false); }, "Back"},
        {"group above lets raycasts through", false,
         [](SceneObject& h, SceneObject&) { h.AddComponent<CanvasGroup>().blocksRaycasts = false; },
         "Back"},
        {"a disabled group does nothing", false,
         [](SceneObject& h, SceneObject&) {
             // The flag is cleared first and the component disabled after it, so the case shows
             // that a disabled group's settings do not count.
             auto& g = h.AddComponent<CanvasGroup>();
             g.blocksRaycasts = false;
             g.SetEnabled(false);
         },
         "Front"},
        {"invisible group still blocks", false,
         [](SceneObject& h, SceneObject&) { h.AddComponent<CanvasGroup>().alpha = 0; }, "Front"},
        {"locked group still blocks", false,
         [](SceneObject& h, SceneObject&) { h.AddComponent<CanvasGroup>().interactable = false; },
         "Front"},
        {"text is not a target by default", true, [](SceneObject&, SceneObject&) {}, "Back"},
        {"text marked as a target", true,
         [](SceneObject&, SceneObject& f) { f.GetComponent<Text>()->raycastTarget = true; },
         "Front"},
    };
    for (const Case& c : cases) {
        World w;
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        AddImage(*canvas, "Back", {0, 0, 400, 400});
        // A plain object fills its parent, so Front keeps its place under it.
        SceneObject& holder = canvas->AddChild(SceneObject::Create("Holder"));
        SceneObject& front = AddElement(holder, "Front", {100, 100, 100, 100});
        if (c.frontIsText) {
            front.AddComponent<Text>().text = "Label";
        } else {
            front.AddComponent<Image>();
        }
        w.Add(std::move(canvas));
        // The change is made once the canvas is in the world. Moving the canvas hands over its
        // ownership but leaves the objects where they are, so both references still hold.
        c.change(holder, front);
        SceneObject* top = UiRaycaster::Raycast(w, {150, 150});
        ASSERT_NE(top, nullptr) << c.name;
        EXPECT_EQ(top->Name(), c.top) << c.name;
    }
}

TEST(UiRaycast, OnlyGraphicsUnderAnEnabledCanvasCount) {
    World world;
    auto loose = SceneObject::Create("Loose");
    loose->AddComponent<Image>();  // fills the screen, but no canvas draws it
    world.Add(std::move(loose));
    EXPECT_EQ(TopAt(world, {10, 10}), "");

    SceneObject& canvas = AddCanvas(world, "Canvas");
    canvas.AddComponent<Image>();  // the canvas object's own graphic covers the screen
    EXPECT_EQ(TopAt(world, {10, 10}), "Canvas");
    EXPECT_EQ(TopAt(world, {1079, 1919}), "Canvas");
    // The screen's rect includes its lower edges but not its upper ones: 1079 is the last whole
    // pixel across and 1919 the last one up.
    EXPECT_EQ(TopAt(world, {1080, 1920}), "") << "the screen's far edges are outside";

    canvas.GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(TopAt(world, {10, 10}), "");
}

TEST(UiRaycast, ScreenPointsAreMappedThroughTheCanvasScale) {
    ScreenGuard screen;
    World world;
    Screen::SetResolution(1536, 2048);
    SceneObject& canvas = AddCanvas(world, "Canvas");
    canvas.GetComponent<Canvas>()->matchWidthOrHeight = 1;  // 16/15 pixels per unit
    SceneObject& box = canvas.AddChild(SceneObject::Create("Box"));
    box.AddComponent<RectTransform>().sizeDelta = {100, 100};
    box.AddComponent<Image>();

    // 100 units are 106.7 pixels: 52 pixels off centre is in, 54 is out.
    EXPECT_EQ(TopAt(world, {768 + 52, 1024}), "Box");
    EXPECT_EQ(TopAt(world, {768 - 52, 1024 + 52}), "Box");
    EXPECT_EQ(TopAt(world, {768 + 54, 1024}), "");
    EXPECT_EQ(TopAt(world, {768, 1024 - 54}), "");
}

TEST(UiRaycast, PersistentSceneCanvasesAreHitToo) {
    World world;
    SceneObject& scene = AddCanvas(world, "SceneCanvas");
    AddImage(scene, "InScene", {0, 0, 200, 200});
    SceneObject& kept = AddCanvas(world, "KeptCanvas");
    AddImage(kept, "Kept", {0, 0, 200, 200});
    // Kept leaves the active scene here, yet it must still be found, and listed above the canvas
    // that stays behind.
    world.DontDestroyOnLoad(kept);
    EXPECT_EQ(NamesAt(world, {100, 100}), (Names{"Kept", "InScene"}));
}

}  // namespace
}  // namespace engine
