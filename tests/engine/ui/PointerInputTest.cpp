/*
 * Queues presses, moves and releases on a UiInput subsystem, steps a world frame by frame, and
 * checks two results: the state polled through Input, and the events delivered to handler
 * components. Queued input takes effect only in the next step, so the tests queue first, step, and
 * then look. For the event tests a fixture holds a world with one canvas, places images on it and
 * attaches probes that append text lines to one shared list. Comparing that whole list checks the
 * order of events and the absence of extra ones along with their contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../support/Frame.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/IPointerHandler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"

namespace engine {
namespace {

// %g drops trailing zeros, so a float 150 prints as "150" and the expected strings can be written
// as "(150,150)".
std::string Str(Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g,%g)", v.x, v.y);
    return buf;
}

// Records every pointer event it gets as "label kind position ...".
class Probe : public Cloneable<Probe>, public IPointerHandler {
public:
    // The log is borrowed, not owned. Probes given the same vector interleave their lines in
    // delivery order, which is how the tests see who was called first.
    Probe(std::vector<std::string>* log, std::string label)
        : m_log(log), m_label(std::move(label)) {}

    // The line is recorded before the object is switched off or destroyed, so a down is logged
    // even when it is the last event the probe gets.
    void OnPointerDown(const PointerEvent& e) override {
        Record("down " + Str(e.position));
        if (deactivateOnDown) {
            GetSceneObject().SetActive(false);
        }
        if (destroyOnDown) {
            World::Current().Destroy(&GetSceneObject());
        }
    }
    void OnPointerMove(const PointerEvent& e) override {
        Record("move " + Str(e.position) + " by " + Str(e.delta) + " from " + Str(e.pressPosition));
    }
    void OnPointerUp(const PointerEvent& e) override {
        // Recording has to come before the load: the load tears down the scene that holds this
        // probe, and Record reads the probe's own members.
        Record("up " + Str(e.position));
        if (loadSceneOnUp) {
            World::Current().LoadSceneNow(0);
        }
    }
    void OnPointerClick(const PointerEvent& e) override { Record("click " + Str(e.position)); }

    bool deactivateOnDown = false;
    bool destroyOnDown = false;
    bool loadSceneOnUp = false;

private:
    void Record(const std::string& what) { m_log->push_back(m_label + " " + what); }

    std::vector<std::string>* m_log;
    std::string m_label;
};

using Events = std::vector<std::string>;

// Gives each test its own world with a UiInput and a canvas. The tests add images and probes,
// queue input on ui and call Step to have it processed.
class PointerFixture : public ::testing::Test {
protected:
    PointerFixture() : ui(world.AddSubsystem<UiInput>()) {
        auto c = SceneObject::Create("Canvas");
        c->AddComponent<Canvas>();
        // The world takes ownership of the canvas object; the fixture keeps only a plain pointer
        // to it.
        canvas = &world.Add(std::move(c));
    }

    // An image covering `r` in its parent, measured from the parent's bottom-left.
    SceneObject& AddImage(SceneObject& parent, const std::string& name, Rect r) {
        auto o = SceneObject::Create(name);
        auto& rt = o->AddComponent<RectTransform>();
        // With both anchors and the pivot at the corner, the anchored position is the image's
        // bottom-left and sizeDelta is its full size. {100, 100, 200, 200} therefore covers 100 to
        // 300 on both axes.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.SetAnchoredPosition(r.Min());
        rt.sizeDelta = r.Size();
        o->AddComponent<Image>();
        return parent.AddChild(std::move(o));
    }
    Probe& AddProbe(SceneObject& o, const std::string& label) {
        return o.AddComponent<Probe>(&events, label);
    }
    void Step() { world.Step(Frame); }

    // Must stay declared before ui: members are initialized in declaration order, and ui is bound
    // to a subsystem that this world creates.
    World world;
    UiInput& ui;
    SceneObject* canvas = nullptr;
    Events events;
};

// ---- Polled state ----

struct EdgeState {
    // The three flags are independent. A tap that starts and ends within one frame has down and up
    // set but held clear.
    bool down, held, up;
    bool operator==(const EdgeState&) const = default;
};

// Lets a failed comparison print the flags by name.
std::ostream& operator<<(std::ostream& os, const EdgeState& s) {
    return os << "{down " << s.down << ", held " << s.held << ", up " << s.up << "}";
}

// Input is read through static calls that take no world, so call this after the step whose result
// is wanted.
EdgeState Poll() {
    return {Input::GetPointerDown(), Input::GetPointer(), Input::GetPointerUp()};
}

// 'P' press, 'M' move, 'R' release, at fixed points.
void Queue(UiInput& ui, const std::string& script) {
    // Letters other than these three are skipped, and an empty script queues nothing, which makes
    // the next step an idle frame.
    for (char c : script) {
        if (c == 'P') {
            ui.QueuePress({10, 10});
        } else if (c == 'M') {
            ui.QueueMove({20, 20});
        } else if (c == 'R') {
            ui.QueueRelease({10, 10});
        }
    }
}

class PointerInput : public PointerFixture {};

// Plays a preparing frame, the frame under test and an idle frame. The edges must last for exactly
// the tested frame, while held carries on until a release.
TEST(PointerEdges, QueuedTogetherAreAllReportedForThatFrame) {
    struct Case {
        const char* before;  // a frame played first
        const char* frame;
        EdgeState during, after;
    };
    // Edges are flags, not counts, so "PRPR" reads the same as "PR". Held shows the state at the
    // end of the frame: after "P", the script "RP" lets go and presses again, giving both edges
    // and held, and the idle frame then keeps only held.
    const std::vector<Case> cases = {
        {"", "P", {true, true, false}, {false, true, false}},
        {"", "PR", {true, false, true}, {false, false, false}},
        {"P", "R", {false, false, true}, {false, false, false}},
        {"P", "RP", {true, true, true}, {false, true, false}},
        {"", "PRPR", {true, false, true}, {false, false, false}},
        {"P", "MM", {false, true, false}, {false, true, false}},
        {"", "MM", {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps a press left down by one case, such as "P", from
        // leaking into the next.
        World w;
        UiInput& input = w.AddSubsystem<UiInput>();
        Queue(input, c.before);
        w.Step(Frame);
        Queue(input, c.frame);
        w.Step(Frame);
        EXPECT_EQ(Poll(), c.during) << c.before << " then " << c.frame;
        w.Step(Frame);
        EXPECT_EQ(Poll(), c.after) << c.before << " then " << c.frame << ", next frame";
    }
}

TEST_F(PointerInput, StrayEventsAreLoggedAndDoNotFakeEdges) {
    LogCapture log;
    Queue(ui, "R");
    Step();
    // A release with nothing pressed gives a warning but no up edge.
    EXPECT_EQ(Poll(), (EdgeState{false, false, false}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "released while not pressed"));

    // A second press without a release ends the first press, so both edges show.
    Queue(ui, "P");
    Step();
    Queue(ui, "P");
    Step();
    EXPECT_EQ(Poll(), (EdgeState{true, true, true}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "pressed while already down"));
}

// The rows run in one world, so each delta is measured from where the row before left the pointer.
TEST_F(PointerInput, PositionAndDeltaPerFrame) {
    struct FrameCase {
        std::vector<std::pair<char, Vec2>> events;
        Vec2 position, delta;
    };
    // Moves within a frame add up: from (100,200) through (130,190) to (160,150) is (60,-50). A
    // press jumps without travel, so going from (160,150) to (500,500) gives zero. A release does
    // count the way to its own position: (500,500) to (515,530) is (15,30).
    const std::vector<FrameCase> steps = {
        {{{'M', {300, 400}}}, {300, 400}, {0, 0}},  // the first position seen is no move
        {{{'P', {100, 200}}}, {100, 200}, {0, 0}},  // a press lands, it does not travel
        {{{'M', {130, 190}}, {'M', {160, 150}}}, {160, 150}, {60, -50}},
        {{}, {160, 150}, {0, 0}},  // still
        {{{'R', {160, 150}}, {'P', {500, 500}}}, {500, 500}, {0, 0}},
        {{{'M', {510, 520}}, {'R', {515, 530}}}, {515, 530}, {15, 30}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        for (const auto& [kind, p] : steps[i].events) {
            if (kind == 'P') {
                ui.QueuePress(p);
            } else if (kind == 'M') {
                ui.QueueMove(p);
            } else {
                ui.QueueRelease(p);
            }
        }
        Step();
        EXPECT_EQ(Input::PointerPosition(), steps[i].position) << "frame " << i;
        EXPECT_EQ(Input::PointerDelta(), steps[i].delta) << "frame " << i;
    }
}

// Polling must work in a world that has no pointer source: the flags are false and both vectors
// equal a default Vec2.
TEST(PointerInputSource, WithoutUiInputThePointerIsIdle) {
    World world;  // no UiInput added
    world.Step(Frame);
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_EQ(Input::PointerPosition(), Vec2());
    EXPECT_EQ(Input::PointerDelta(), Vec2());
}

// ---- Events delivered to handlers ----

class PointerEvents : public PointerFixture {};

// The press picks the handler, and that handler keeps the gesture until the release, whatever the
// pointer passes over.
TEST_F(PointerEvents, DragGoesToThePressedHandlerWherever) {
    SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
    AddProbe(knob, "Knob");
    SceneObject& other = AddImage(*canvas, "Other", {500, 100, 200, 200});
    AddProbe(other, "Other");

    ui.QueuePress({150, 150});
    Step();
    EXPECT_EQ(ui.PressedObject(), &knob);
    ui.QueueMove({550, 150});  // over Other: the drag still belongs to Knob
    Step();
    ui.QueueMove({600, 700});
    ui.QueueRelease({600, 700});
    Step();
    // Each move is measured from the previous position while the press position stays fixed: 550 -
    // 150 gives 400, then (600,700) less (550,150) gives (50,550). The release lies outside Knob,
    // so no click follows, and Other gets nothing.
    EXPECT_EQ(events, (Events{
                          "Knob down (150,150)",
                          "Knob move (550,150) by (400,0) from (150,150)",
                          "Knob move (600,700) by (50,550) from (150,150)",
                          "Knob up (600,700)",
                      }));
    EXPECT_EQ(ui.PressedObject(), nullptr);
}

// A click depends on where the release lands, not on the path taken. All four inputs are handled
// in one step, and both handlers get one event before the next is delivered, with up ahead of
// click.
TEST_F(PointerEvents, ReleaseOverThePressedObjectClicks) {
    SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
    AddProbe(knob, "First");
    AddProbe(knob, "Second");  // every handler on the object, in component order

    ui.QueuePress({150, 150});
    ui.QueueMove({400, 400});  // off and back again
    ui.QueueMove({250, 250});
    ui.QueueRelease({250, 250});
    Step();
    EXPECT_EQ(events, (Events{
                          "First down (150,150)",
                          "Second down (150,150)",
                          "First move (400,400) by (250,250) from (150,150)",
                          "Second move (400,400) by (250,250) from (150,150)",
                          "First move (250,250) by (-150,-150) from (150,150)",
                          "Second move (250,250) by (-150,-150) from (150,150)",
                          "First up (250,250)",
                          "Second up (250,250)",
                          "First click (250,250)",
                          "Second click (250,250)",
                      }));
}

// The hit object is only the starting point. The search climbs from Label through Icon to Panel,
// the first one with a handler, and the release resolves to Panel in the same way, so it clicks.
TEST_F(PointerEvents, PressGoesToTheNearestAncestorWithAHandler) {
    SceneObject& panel = AddImage(*canvas, "Panel", {0, 0, 600, 600});
    AddProbe(panel, "Panel");
    SceneObject& icon = AddImage(panel, "Icon", {100, 100, 100, 100});
    SceneObject& label = icon.AddChild(SceneObject::Create("Label"));
    label.AddComponent<Text>().raycastTarget = true;  // fills Icon, is hit first, has no handler

    ui.QueuePress({150, 150});
    ui.QueueRelease({150, 150});
    Step();
    EXPECT_EQ(events,
              (Events{"Panel down (150,150)", "Panel up (150,150)", "Panel click (150,150)"}));
    // The current target stays the object that was hit, not the ancestor that handled the press.
    EXPECT_EQ(ui.CurrentTarget(), &label);
}

TEST_F(PointerEvents, UiWithoutHandlersStillCountsAsUi) {
    SceneObject& backdrop = AddImage(*canvas, "Backdrop", {0, 0, 400, 400});
    struct Case {
        Vec2 at;
        bool overUi;
    };
    for (const Case& c : std::vector<Case>{{{100, 100}, true}, {{800, 800}, false}}) {
        ui.QueuePress(c.at);
        Step();
        EXPECT_EQ(ui.IsPointerOverUi(), c.overUi);
        EXPECT_EQ(ui.PressStartedOverUi(), c.overUi);
        EXPECT_EQ(ui.CurrentTarget(), c.overUi ? &backdrop : nullptr);
        EXPECT_EQ(ui.PressedObject(), nullptr) << "nothing to press";
        // Ends this press, so that the next case does not start with a press while already down.
        ui.QueueRelease(c.at);
        Step();
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(PointerEvents, HoverTracksTheTargetButReachesNoHandler) {
    SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
    AddProbe(knob, "Knob");
    EXPECT_FALSE(ui.IsPointerOverUi()) << "no position yet";

    ui.QueueMove({150, 150});
    Step();
    EXPECT_EQ(ui.CurrentTarget(), &knob);
    EXPECT_TRUE(ui.IsPointerOverUi());

    // The UI changes under a still pointer: the next frame sees it.
    knob.SetActive(false);
    Step();
    EXPECT_FALSE(ui.IsPointerOverUi());
    // The knob is active again before the pointer leaves, so the next false result comes from the
    // position alone.
    knob.SetActive(true);
    ui.QueueMove({800, 800});
    Step();
    EXPECT_FALSE(ui.IsPointerOverUi());
    EXPECT_TRUE(events.empty());
}

// The two queries answer different questions: one looks at where the pointer is now, the other
// remembers where the press began. (900,900) is outside the image, which ends at 300.
TEST_F(PointerEvents, DragStartedOnUiStaysUiWhenItLeaves) {
    AddImage(*canvas, "Stick", {0, 0, 300, 300});
    ui.QueuePress({100, 100});
    ui.QueueMove({900, 900});
    Step();
    EXPECT_FALSE(ui.IsPointerOverUi());
    EXPECT_TRUE(ui.PressStartedOverUi()) << "the game must not take this drag";
}

// The release at (400,100) lies on B, but A owns the press and gets the up with that position. B
// hears nothing, and A gets no click.
TEST_F(PointerEvents, ReleaseOverAnotherHandlerOnlyEndsThePress) {
    AddProbe(AddImage(*canvas, "A", {0, 0, 200, 200}), "A");
    AddProbe(AddImage(*canvas, "B", {300, 0, 200, 200}), "B");
    ui.QueuePress({100, 100});
    ui.QueueRelease({400, 100});
    Step();
    EXPECT_EQ(events, (Events{"A down (100,100)", "A up (400,100)"}));
}

// The object goes away inside its own down handler. The move and release queued for the following
// frame must then reach nobody, and the press must be forgotten.
TEST_F(PointerEvents, HandlersThatGoAwayMidPressGetNothingMore) {
    struct Case {
        const char* name;
        bool deactivate, destroy;
    };
    for (const Case& c :
         std::vector<Case>{{"deactivated", true, false}, {"destroyed", false, true}}) {
        // Both cases share the fixture's list, so it is emptied before each.
        events.clear();
        SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
        Probe& probe = AddProbe(knob, "Knob");
        probe.deactivateOnDown = c.deactivate;
        probe.destroyOnDown = c.destroy;
        ui.QueuePress({150, 150});
        Step();
        ui.QueueMove({160, 160});
        ui.QueueRelease({160, 160});
        Step();
        EXPECT_EQ(events, (Events{"Knob down (150,150)"})) << c.name;
        EXPECT_EQ(ui.PressedObject(), nullptr) << c.name;
        // A deactivated knob still exists and has to be removed before the next case adds its own.
        // A destroyed one must not be touched again, so the cleanup is limited to this case.
        if (c.deactivate) {
            world.Destroy(&knob);
            Step();
        }
    }
}

TEST_F(PointerEvents, SceneLoadedFromAnUpHandlerEndsTheGestureSafely) {
    // Gives the probe's LoadSceneNow(0) an entry at index 0 to load.
    world.SetBuildList({{"Empty", nullptr}});
    SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
    AddProbe(knob, "Knob").loadSceneOnUp = true;
    ui.QueuePress({150, 150});
    ui.QueueRelease({150, 150});
    Step();
    // The load tore the scene down in the up: there is no object left to click.
    EXPECT_EQ(events, (Events{"Knob down (150,150)", "Knob up (150,150)"}));
    EXPECT_FALSE(ui.IsPointerOverUi());
}

TEST_F(PointerEvents, EventsQueuedByAHandlerWaitForTheNextFrame) {
    SceneObject& knob = AddImage(*canvas, "Knob", {100, 100, 200, 200});
    AddProbe(knob, "Knob");
    // Queues a release while the press is still being delivered. If new input joined the running
    // frame, the up and click would show after the first step already.
    struct Requeue : Cloneable<Requeue>, IPointerHandler {
        explicit Requeue(UiInput* input) : ui(input) {}
        void OnPointerDown(const PointerEvent& e) override { ui->QueueRelease(e.position); }
        UiInput* ui;
    };
    knob.AddComponent<Requeue>(&ui);
    ui.QueuePress({150, 150});
    Step();
    EXPECT_EQ(events, (Events{"Knob down (150,150)"}));
    // The press is still held, because its release waits in the queue.
    EXPECT_TRUE(Input::GetPointer());
    Step();
    EXPECT_EQ(events, (Events{"Knob down (150,150)", "Knob up (150,150)", "Knob click (150,150)"}));
}

}  // namespace
}  // namespace engine
