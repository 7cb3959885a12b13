/*
 * Checks how UI buttons are clicked: by queued pointer events, by calling Click directly and by
 * looking a button up by name. The buttons made here append their path to a shared Clicks list, so
 * a test can compare who was clicked, how often and in what order. Pointer events are only queued
 * at first and take effect when the world is stepped, while a press by name has clicked by the
 * time the call returns. ClickScene holds the world, the input and two buttons for the pointer
 * tests; the name tests build a deeper tree of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../support/Frame.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"

namespace engine {
namespace {

using Clicks = std::vector<std::string>;

// Walks up to the root and joins the names on the way back, giving for example Canvas/Holder/Ok.
// An object without a parent gives just its name.
std::string PathOf(const SceneObject& o) {
    return o.Parent() ? PathOf(*o.Parent()) + "/" + o.Name() : o.Name();
}

// A button with an image over `r` of its parent (from the parent's bottom-left) that writes
// its path into `clicks` when clicked.
Button& AddButton(SceneObject& parent, const std::string& name, Clicks* clicks,
                  Rect r = {0, 0, 100, 100}) {
    SceneObject& o = parent.AddChild(SceneObject::Create(name));
    auto& rt = o.AddComponent<RectTransform>();
    // With both anchors and the pivot in the parent's bottom-left corner, the rectangle's corner
    // and size can be used as position and size without conversion.
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.SetAnchoredPosition(r.Min());
    rt.sizeDelta = r.Size();
    // An Image takes presses without further setting, as the case of the covering image below
    // shows; a plain Text does not.
    o.AddComponent<Image>();
    Button& b = o.AddComponent<Button>();
    // The path is worked out when the click happens, not now. The listener keeps a reference to
    // the object and a bare pointer to the list, so both must still exist at that moment.
    b.onClick.AddListener([clicks, &o] { clicks->push_back(PathOf(o)); });
    return b;
}

// ---- Clicking through the pointer ----

struct PointerStep {
    char kind;  // 'P' press, 'M' move, 'R' release, '|' next frame
    // Ignored for '|', which is why those steps pass an empty position.
    Vec2 at;
};

// Two buttons on a canvas: Ok under a plain Holder object (where groups go), and Cancel.
struct ClickScene {
    ClickScene() : ui(world.AddSubsystem<UiInput>()) {
        auto c = SceneObject::Create("Canvas");
        c->AddComponent<Canvas>();
        // The pointer is taken from what Add returns, since the local one has been moved from.
        canvas = &world.Add(std::move(c));
        holder = &canvas->AddChild(SceneObject::Create("Holder"));  // fills the canvas
        ok = &AddButton(*holder, "Ok", &clicks, {100, 100, 200, 100});
        cancel = &AddButton(*canvas, "Cancel", &clicks, {400, 100, 200, 100});
    }

    // Queues the steps, playing a frame at each '|' and one at the end.
    void Play(const std::vector<PointerStep>& steps) {
        for (const PointerStep& s : steps) {
            switch (s.kind) {
                case 'P':
                    ui.QueuePress(s.at);
                    break;
                case 'M':
                    ui.QueueMove(s.at);
                    break;
                case 'R':
                    ui.QueueRelease(s.at);
                    break;
                default:
                    world.Step(Frame);
            }
        }
        // Plays the events queued since the last '|'; without this frame they would stay in the
        // queue.
        world.Step(Frame);
    }

    // Must stay declared before ui: members are initialised in declaration order, and ui is bound
    // to a subsystem this world creates.
    World world;
    UiInput& ui;
    SceneObject* canvas = nullptr;
    SceneObject* holder = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
    Clicks clicks;
};

// Ok covers x 100 to 300 and y 100 to 200, Cancel x 400 to 600 at the same height. Nowhere lies
// outside both.
const Vec2 OnOk{150, 150}, OnOkCorner{280, 190}, OnCancel{450, 150}, Nowhere{900, 900};

// A click needs the press and the release on the same button; where the pointer went in between,
// and in how many frames, makes no difference.
TEST(ButtonClick, DownAndUpOnTheSameButtonClicksIt) {
    struct Case {
        const char* name;
        std::function<void(ClickScene&)> setup;
        std::vector<PointerStep> steps;
        // One path per click, so two taps must give two entries and an empty list means no click.
        Clicks expected;
    };
    auto none = [](ClickScene&) {};
    const Clicks okClicked{"Canvas/Holder/Ok"};
    const std::vector<Case> cases = {
        {"down and up over it, frames apart",
         none,
         {{'P', OnOk}, {'|', {}}, {'R', OnOkCorner}},
         okClicked},
        {"down and up queued in one frame", none, {{'P', OnOk}, {'R', OnOk}}, okClicked},
        {"dragged off and back before the release",
         none,
         {{'P', OnOk}, {'M', Nowhere}, {'|', {}}, {'M', OnOkCorner}, {'R', OnOkCorner}},
         okClicked},
        {"released over nothing", none, {{'P', OnOk}, {'R', Nowhere}}, {}},
        {"released over another button", none, {{'P', OnOk}, {'R', OnCancel}}, {}},
        {"pressed elsewhere, released over it", none, {{'P', Nowhere}, {'R', OnOk}}, {}},
        {"two taps in one frame",
         none,
         {{'P', OnOk}, {'R', OnOk}, {'P', OnOk}, {'R', OnOk}},
         {"Canvas/Holder/Ok", "Canvas/Holder/Ok"}},
        {"not interactable",
         [](ClickScene& s) { s.ok->interactable = false; },
         {{'P', OnOk}, {'R', OnOk}},
         {}},
        {"locked by a group above",
         [](ClickScene& s) { s.holder->AddComponent<CanvasGroup>().interactable = false; },
         {{'P', OnOk}, {'R', OnOk}},
         {}},
        {"button component disabled",
         [](ClickScene& s) { s.ok->SetEnabled(false); },
         {{'P', OnOk}, {'R', OnOk}},
         {}},
        {"a plain label on it lets the press through",
         [](ClickScene& s) {
             s.ok->GetSceneObject().AddChild(SceneObject::Create("Label")).AddComponent<Text>();
         },
         {{'P', OnOk}, {'R', OnOk}},
         okClicked},
        {"a label that is a target hands the press up to the button",
         [](ClickScene& s) {
             // Once the label is a target it receives the press itself, and since it has no button
             // the press goes to the parent that has one.
             SceneObject& label = s.ok->GetSceneObject().AddChild(SceneObject::Create("Label"));
             label.AddComponent<Text>().raycastTarget = true;
         },
         {{'P', OnOk}, {'R', OnOk}},
         okClicked},
        {"an image drawn over it takes the press",
         [](ClickScene& s) {
             // Added to the canvas after Holder and Cancel, so it is drawn over them. It has no
             // button, and neither has the canvas above it, so the press ends there.
             s.canvas->AddChild(SceneObject::Create("Cover")).AddComponent<Image>();
         },
         {{'P', OnOk}, {'R', OnOk}},
         {}},
        {"deactivated between down and up",
         [](ClickScene& s) {
             // The press gets a frame of its own, so the button really is held when it is switched
             // off. The release then comes from the case's steps.
             s.ui.QueuePress(OnOk);
             s.world.Step(Frame);
             s.ok->GetSceneObject().SetActive(false);
         },
         {{'R', OnOk}},
         {}},
    };
    for (const Case& c : cases) {
        // A new scene for each case keeps clicks, locks and held buttons from carrying over.
        ClickScene scene;
        c.setup(scene);
        scene.Play(c.steps);
        EXPECT_EQ(scene.clicks, c.expected) << c.name;
    }
}

TEST(ButtonClick, PressedStateAndTint) {
    ClickScene s;
    Button::Colors colors;
    colors.normal = Color(1, 1, 1);
    colors.pressed = Color(0.5f, 0.5f, 0.5f);
    colors.disabled = Color(0.2f, 0.2f, 0.2f, 0.5f);
    s.ok->colors = colors;
    // Tint colours are optional; a button without them shows plain white.
    EXPECT_EQ(s.cancel->CurrentTint(), Color::White()) << "no tint set";
    EXPECT_EQ(s.ok->CurrentTint(), colors.normal);

    s.Play({{'P', OnOk}});
    EXPECT_TRUE(s.ok->IsPressed());
    EXPECT_EQ(s.ok->CurrentTint(), colors.pressed);
    s.Play({{'M', Nowhere}});
    EXPECT_TRUE(s.ok->IsPressed()) << "held until the up, even off the button";
    s.Play({{'R', Nowhere}});
    EXPECT_FALSE(s.ok->IsPressed());
    EXPECT_EQ(s.ok->CurrentTint(), colors.normal);

    s.ok->interactable = false;
    EXPECT_EQ(s.ok->CurrentTint(), colors.disabled);
    // Unlocked again first, so that the next disabled tint can only come from the group above.
    s.ok->interactable = true;
    s.holder->AddComponent<CanvasGroup>().interactable = false;
    EXPECT_EQ(s.ok->CurrentTint(), colors.disabled);

    // Switched off while held: it is no longer pressed.
    s.Play({{'P', OnCancel}});
    // Cancel hangs directly on the canvas, outside Holder, so the group that locks Ok does not
    // reach it.
    ASSERT_TRUE(s.cancel->IsPressed());
    s.cancel->GetSceneObject().SetActive(false);
    // Checked without stepping a frame: the held state must go as soon as the object is
    // deactivated.
    EXPECT_FALSE(s.cancel->IsPressed());
}

// Click returns whether it clicked, and the number of recorded clicks must agree with that. A lock
// counts only while its CanvasGroup is enabled, so the last case clicks again.
TEST(ButtonClick, ClickNeedsAnActiveInteractableButton) {
    struct Case {
        const char* name;
        std::function<void(ClickScene&)> change;
        bool clicks;
    };
    const std::vector<Case> cases = {
        {"as built", [](ClickScene&) {}, true},
        {"not interactable", [](ClickScene& s) { s.ok->interactable = false; }, false},
        {"component disabled", [](ClickScene& s) { s.ok->SetEnabled(false); }, false},
        {"object inactive", [](ClickScene& s) { s.ok->GetSceneObject().SetActive(false); }, false},
        {"parent inactive", [](ClickScene& s) { s.holder->SetActive(false); }, false},
        {"group locked",
         [](ClickScene& s) { s.holder->AddComponent<CanvasGroup>().interactable = false; }, false},
        {"group disabled",
         [](ClickScene& s) {
             auto& g = s.holder->AddComponent<CanvasGroup>();
             g.interactable = false;
             g.SetEnabled(false);
         },
         true},
    };
    for (const Case& c : cases) {
        ClickScene s;
        c.change(s);
        EXPECT_EQ(s.ok->Click(), c.clicks) << c.name;
        EXPECT_EQ(s.clicks.size(), c.clicks ? 1u : 0u) << c.name;
    }
}

TEST(ButtonClick, ACopyKeepsItsFieldsButIsNotPressed) {
    ClickScene s;
    // Both fields are moved off their defaults, so the copy below can only show these values if
    // they were really copied. Ok is locked by this, which is why Cancel is the one held down.
    s.ok->interactable = false;
    s.ok->colors = Button::Colors{};
    s.Play({{'P', OnCancel}});
    ASSERT_TRUE(s.cancel->IsPressed());

    // Cloned in the middle of a press: the listener comes along, the held state does not.
    std::unique_ptr<SceneObject> copy = World::Clone(s.cancel->GetSceneObject());
    Button* cb = copy->GetComponent<Button>();
    ASSERT_NE(cb, nullptr);
    EXPECT_FALSE(cb->IsPressed());
    EXPECT_EQ(cb->onClick.ListenerCount(), 1u);
    std::unique_ptr<SceneObject> okCopy = World::Clone(s.ok->GetSceneObject());
    EXPECT_FALSE(okCopy->GetComponent<Button>()->interactable);
    EXPECT_TRUE(okCopy->GetComponent<Button>()->colors.has_value());
}

// ---- Pressing by name ----

// Records its start, as a game component restores its state from the save there.
struct StartProbe : Cloneable<StartProbe> {
    explicit StartProbe(Clicks* log) : log(log) {}
    void OnStart() override { log->push_back("start"); }
    // The same list the button writes to, so a single comparison shows both the start and the
    // click in order.
    Clicks* log;
};

// A click in the first frame of new objects, through the pointer or by name, comes after they
// have started: before, a purchase in the frame a level loaded met a grid not yet restored.
TEST(ButtonClick, AClickInTheFirstFrameComesAfterTheStart) {
    for (const bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "through the pointer");
        World world;
        UiInput& ui = world.AddSubsystem<UiInput>();
        Clicks clicks;
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<Canvas>();
        AddButton(*canvas, "Buy", &clicks, {100, 100, 200, 100});
        canvas->AddComponent<StartProbe>(&clicks);
        world.Add(std::move(canvas));
        if (byName) {
            // The click happens inside this call, before a frame is stepped, so the new objects
            // must have been started by then.
            ASSERT_TRUE(ButtonPresser::PressButtonByName(world, "Buy").Ok());
        } else {
            ui.QueuePress({150, 150});
            ui.QueueRelease({150, 150});
        }
        world.Step(Frame);
        // Comparing the whole list also shows that the following frame does not start the probe a
        // second time.
        EXPECT_EQ(clicks, (Clicks{"start", "Canvas/Buy"}));
    }
}

// A query matches the end of a button's path in whole names: Shop/Close finds Ui/Shop/Close, while
// Close alone fits two buttons and is refused. Shop/Play finds nothing, although a Play exists
// under Menu.
TEST(ButtonPressByName, FindsOneActiveButtonOrSaysWhy) {
    // Ui
    //  |- Menu:   Play, Close, Retry
    //  |- Shop:   Close, Title (no button)
    //  |- Hidden (inactive): Start, Retry
    //  |- Locked (not interactable)
    //  `- Popup:  Dialog/Ok      and  Store: Dialog/Ok
    World world;
    Clicks clicks;
    auto ui = SceneObject::Create("Ui");
    ui->AddComponent<Canvas>();
    SceneObject& menu = ui->AddChild(SceneObject::Create("Menu"));
    for (const char* name : {"Play", "Close", "Retry"}) {
        AddButton(menu, name, &clicks);
    }
    SceneObject& shop = ui->AddChild(SceneObject::Create("Shop"));
    AddButton(shop, "Close", &clicks);
    shop.AddChild(SceneObject::Create("Title"));
    SceneObject& hidden = ui->AddChild(SceneObject::Create("Hidden"));
    AddButton(hidden, "Start", &clicks);
    AddButton(hidden, "Retry", &clicks);
    // Makes both buttons below inactive through their parent. Start has no other match and so gets
    // the reason, while Retry still resolves to the active one under Menu.
    hidden.SetActive(false);
    AddButton(*ui, "Locked", &clicks).interactable = false;
    for (const char* parent : {"Popup", "Store"}) {
        SceneObject& p = ui->AddChild(SceneObject::Create(parent));
        AddButton(p.AddChild(SceneObject::Create("Dialog")), "Ok", &clicks);
    }
    world.Add(std::move(ui));

    struct Case {
        const char* query;
        Clicks clicked;      // empty: the press must fail
        const char* reason;  // part of the failure message
    };
    const std::vector<Case> cases = {
        {"Play", {"Ui/Menu/Play"}, ""},
        {"Shop/Close", {"Ui/Shop/Close"}, ""},
        {"Menu/Close", {"Ui/Menu/Close"}, ""},
        {"Ui/Shop/Close", {"Ui/Shop/Close"}, ""},
        {"Retry", {"Ui/Menu/Retry"}, ""},  // the inactive namesake does not count
        {"Popup/Dialog/Ok", {"Ui/Popup/Dialog/Ok"}, ""},
        {"Close", {}, "ambiguous: 'Ui/Menu/Close', 'Ui/Shop/Close'"},
        {"Dialog/Ok", {}, "ambiguous: 'Ui/Popup/Dialog/Ok', 'Ui/Store/Dialog/Ok'"},
        {"Start", {}, "'Start' is not active"},
        {"Locked", {}, "'Locked' is not interactable"},
        {"Missing", {}, "No button named 'Missing'"},
        {"Shop/Play", {}, "No button named 'Shop/Play'"},
        {"Title", {}, "No button named 'Title'"},
        {"Shop", {}, "No button named 'Shop'"},
        {"", {}, "empty name"},
        {"Shop/", {}, "empty name"},
    };
    for (const Case& c : cases) {
        clicks.clear();
        // Created anew for each query, so a warning from an earlier one cannot satisfy or spoil
        // the checks.
        LogCapture log;
        Status status = ButtonPresser::PressButtonByName(world, c.query);
        EXPECT_EQ(clicks, c.clicked) << c.query;
        EXPECT_EQ(status.Ok(), !c.clicked.empty()) << c.query;
        if (!status.Ok()) {
            EXPECT_NE(status.ErrorMessage().find(c.reason), std::string::npos)
                << c.query << ": " << status.ErrorMessage();
            // A refused press is reported twice, in the returned status and as a warning with the
            // same text; a successful one must log nothing.
            EXPECT_TRUE(log.Contains(LogLevel::Warning, status.ErrorMessage())) << c.query;
        } else {
            EXPECT_TRUE(log.Entries().empty()) << c.query;
        }
    }
}

TEST(ButtonPressByName, ALockedGroupMakesTheMatchNotInteractable) {
    World world;
    Clicks clicks;
    auto ui = SceneObject::Create("Ui");
    ui->AddComponent<Canvas>();
    // The button itself stays interactable; the lock comes from the group on the root, and the
    // lookup must report it just like a button's own setting.
    ui->AddComponent<CanvasGroup>().interactable = false;
    AddButton(*ui, "Go", &clicks);
    world.Add(std::move(ui));
    LogCapture log;
    Status status = ButtonPresser::PressButtonByName(world, "Go");
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.ErrorMessage().find("not interactable"), std::string::npos);
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace engine
