/*
 * Drives a world frame by frame and checks which hooks its components receive, and in what order.
 * Probes write "label:hook" lines into a shared journal; a typical test builds objects, clears the
 * journal once the setup has settled, acts, steps the world and compares what was written. Destroy
 * and LoadScene wait for the end of the step, so checks on their outcome come after one. Other
 * tests cover tag searches, the hook mask a class reports and the order of updates.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/Frame.h"
#include "ProbeComponent.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/World.h"

using engine::Ref;
using engine::SceneObject;
using engine::World;
using enginetest::Probe;

namespace {

struct Lifecycle : ::testing::Test {
    // The journal outlives the world, whose teardown still reports.
    std::vector<std::string> journal;
    World world;

    // Returns a detached object, which runs no hooks. That is why the journal can be set after
    // AddComponent: on an object already in the world, create and enable would run before there
    // was a journal to write to.
    std::unique_ptr<SceneObject> MakeProbe(const std::string& label) {
        auto o = SceneObject::Create(label);
        Probe& p = o->AddComponent<Probe>();
        p.journal = &journal;
        p.label = label;
        return o;
    }
    // Keeps only the hooks that are not per-frame, to compare sequences of events.
    std::vector<std::string> Transitions() const {
        // The colon in the patterns matters: a probe labelled "late" writes "late:create", which
        // has no ":late" in it and is kept, while "late:late" is dropped.
        std::vector<std::string> out;
        for (const auto& e : journal) {
            if (e.find(":update") == std::string::npos && e.find(":late") == std::string::npos &&
                e.find(":fixed") == std::string::npos) {
                out.push_back(e);
            }
        }
        return out;
    }
};

TEST_F(Lifecycle, TreeEntersSceneCreatesAllBeforeEnablingAndStartsBeforeFirstUpdate) {
    auto parent = MakeProbe("parent");
    parent->AddChild(MakeProbe("child"));
    EXPECT_TRUE(journal.empty()) << "a detached tree is a template: no hooks";
    world.Add(std::move(parent));
    EXPECT_EQ(journal, (std::vector<std::string>{"parent:create", "child:create", "parent:enable",
                                                 "child:enable"}));
    journal.clear();
    // Hooks run as passes over the whole tree: both starts, both updates, then both late updates.
    // A fixed step comes ahead of its frame's updates: two frames add up to about 0.033 s, enough
    // for one step of 0.02 s but not two.
    world.Step(Frame);
    world.Step(Frame);
    // 1/60 s frames: the first fixed step (0.02 s) falls due in the second frame.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent:start", "child:start", "parent:update",
                                                 "child:update", "parent:late", "child:late",
                                                 "parent:fixed", "child:fixed", "parent:update",
                                                 "child:update", "parent:late", "child:late"}));
}

TEST_F(Lifecycle, DeferredDestroyDisablesThenDestroysAtEndOfFrame) {
    SceneObject& obj = world.Add(MakeProbe("a"));
    world.Step(Frame);
    Ref<SceneObject> ref(obj);
    journal.clear();
    world.Destroy(&obj);
    EXPECT_TRUE(ref) << "destroy waits for the end of the frame";
    world.Step(Frame);
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"a:disable", "a:destroy"}));
    EXPECT_NE(std::find(journal.begin(), journal.end(), "a:update"), journal.end())
        << "it still runs the frame it was destroyed in";
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(Lifecycle, DeactivationDisablesSubtreeAndReactivationEnablesWithoutRestart) {
    SceneObject& root = world.Add(MakeProbe("root"));
    root.AddChild(MakeProbe("kid"));
    world.Step(Frame);
    journal.clear();
    // Disabling happens inside SetActive, parent before child: the journal is compared before the
    // next step.
    root.SetActive(false);
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"root:disable", "kid:disable"}));
    world.Step(Frame);
    EXPECT_TRUE(Transitions().size() == 2) << "an inactive tree gets no updates";
    journal.clear();
    root.SetActive(true);
    world.Step(Frame);
    // No start appears here, since both components had theirs in the first step.
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"root:enable", "kid:enable"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedOnlyWhenFirstActivated) {
    auto o = MakeProbe("late");
    o->SetActive(false);
    SceneObject& live = world.Add(std::move(o));
    world.Step(Frame);
    EXPECT_TRUE(journal.empty());
    live.SetActive(true);
    world.Step(Frame);
    EXPECT_EQ(Transitions(),
              (std::vector<std::string>{"late:create", "late:enable", "late:start"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNotEnabledOrUpdated) {
    auto o = MakeProbe("off");
    // Only the component is off and the object stays active: create still runs once it is in the
    // world, while enable and start wait until the component is switched on.
    o->GetComponent<Probe>()->SetEnabled(false);
    SceneObject& live = world.Add(std::move(o));
    world.Step(Frame);
    EXPECT_EQ(journal, (std::vector<std::string>{"off:create"}));
    live.GetComponent<Probe>()->SetEnabled(true);
    world.Step(Frame);
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"off:create", "off:enable", "off:start"}));
}

TEST_F(Lifecycle, DestroyingComponentAloneLeavesObject) {
    SceneObject& obj = world.Add(MakeProbe("c"));
    Probe* p = obj.GetComponent<Probe>();
    Ref<Probe> ref(p);
    world.Step(Frame);
    journal.clear();
    world.Destroy(p);
    world.Step(Frame);
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"c:disable", "c:destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(obj.GetComponent<Probe>(), nullptr);
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    // Adds a probe in the middle of the world's update pass. The done flag limits it to one, or
    // the second frame would add another.
    struct Spawner : engine::Cloneable<Spawner> {
        std::vector<std::string>* journal = nullptr;
        bool done = false;
        void OnUpdate() override {
            if (!done) {
                done = true;
                Probe& p = GetSceneObject().AddComponent<Probe>();
                p.journal = journal;
                p.label = "added";
            }
        }
    };
    auto o = SceneObject::Create("s");
    o->AddComponent<Spawner>().journal = &journal;
    world.Add(std::move(o));
    world.Step(Frame);
    // Its create and enable ran inside AddComponent, before the journal was wired; it gets no
    // late update in the frame it was added.
    EXPECT_TRUE(journal.empty());
    // Two frames of 1/60 s have now passed, so a 0.02 s fixed step is due, and the probe's start
    // comes before it.
    world.Step(Frame);
    EXPECT_EQ(journal, (std::vector<std::string>{"added:start", "added:fixed", "added:update",
                                                 "added:late"}));
}

TEST_F(Lifecycle, SceneLoadDestroysSceneObjectsButNotSurvivors) {
    // The builders run on each load and make new probes, which is why the reload below yields a
    // second scene2 object.
    world.SetBuildList({{"First", [this](engine::Scene& s) { s.AddRoot(MakeProbe("scene1")); }},
                        {"Second", [this](engine::Scene& s) { s.AddRoot(MakeProbe("scene2")); }}});
    ASSERT_TRUE(world.LoadSceneNow(0));
    SceneObject& survivor = world.Add(MakeProbe("keeper"));
    world.DontDestroyOnLoad(survivor);
    world.Step(Frame);
    std::vector<std::string> changed;
    // Added after the first load, so the list holds only the switch to Second and, later, the
    // reload.
    world.activeSceneChanged.AddListener([&](engine::Scene& s) { changed.push_back(s.Name()); });
    journal.clear();
    ASSERT_TRUE(world.LoadScene("Second"));
    EXPECT_EQ(world.ActiveScene().Name(), "First") << "loads wait for the end of the frame";
    world.Step(Frame);
    EXPECT_EQ(world.ActiveScene().Name(), "Second");
    EXPECT_EQ(changed, (std::vector<std::string>{"Second"}));
    // The load comes after the frame's updates, so scene2 is created and enabled but not yet
    // started; its start opens the next frame's journal. The keeper is absent because it was
    // neither disabled nor destroyed.
    EXPECT_EQ(Transitions(), (std::vector<std::string>{"scene1:disable", "scene1:destroy",
                                                       "scene2:create", "scene2:enable"}));
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_EQ(world.Find("scene1"), nullptr);
    journal.clear();
    world.ReloadActiveScene();
    world.Step(Frame);
    // The reloaded copy is a fresh object: created, enabled and (next frame) started again.
    EXPECT_EQ(Transitions(),
              (std::vector<std::string>{"scene2:start", "scene2:disable", "scene2:destroy",
                                        "scene2:create", "scene2:enable"}));
    EXPECT_EQ(changed.size(), 2u);
}

TEST_F(Lifecycle, UnknownSceneIsRefusedAndLogged) {
    engine::LogCapture log;
    // With one entry, index 3 is out of range. The null builder is never called, because both
    // requests are refused.
    world.SetBuildList({{"Only", nullptr}});
    EXPECT_FALSE(world.LoadScene(3));
    EXPECT_FALSE(world.LoadScene("Missing"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Missing"));
    EXPECT_FALSE(world.IsSceneLoadPending());
}

TEST_F(Lifecycle, QuitReachesRunningComponents) {
    world.Add(MakeProbe("q"));
    world.Step(Frame);
    journal.clear();
    // Calls the quit hook at once, with no step in between, and neither disables nor destroys the
    // component.
    world.Quit();
    EXPECT_EQ(journal, (std::vector<std::string>{"q:quit"}));
}

TEST_F(Lifecycle, FindByTagSkipsInactive) {
    auto a = SceneObject::Create("a");
    a->SetTag("Player");
    auto b = SceneObject::Create("b");
    b->SetTag("Player");
    b->SetActive(false);
    world.Add(std::move(a));
    world.Add(std::move(b));
    ASSERT_NE(world.FindWithTag("Player"), nullptr);
    EXPECT_EQ(world.FindWithTag("Player")->Name(), "a");
    // The object a comes first in any case, so this count of 1 is what shows that the inactive b
    // is left out.
    EXPECT_EQ(world.FindAllWithTag("Player").size(), 1u);
    EXPECT_EQ(world.FindWithTag("AI"), nullptr);
}

// The finds stop at the first match, which must stay the first of the whole walk: a root's
// children come before the next root, an inactive match is passed over.
TEST_F(Lifecycle, FindsTakeTheFirstMatchInTreeOrder) {
    auto first = SceneObject::Create("first");
    SceneObject& hidden = first->AddChild(SceneObject::Create("hidden"));
    hidden.SetTag("Target");
    hidden.SetActive(false);
    SceneObject& nested =
        first->AddChild(SceneObject::Create("holder")).AddChild(SceneObject::Create("nested"));
    nested.SetTag("Target");
    auto later = SceneObject::Create("later");
    later->SetTag("Target");
    world.Add(std::move(first));
    world.Add(std::move(later));
    ASSERT_NE(world.FindWithTag("Target"), nullptr);
    // The walk goes first, hidden, holder, nested: hidden has the tag but is inactive, and nested
    // comes before the root later.
    EXPECT_EQ(world.FindWithTag("Target")->Name(), "nested");
    std::vector<std::string> seen;
    // Hands inactive objects to the predicate too, so here hidden is the match. The seen list
    // shows that the walk ends there: holder, nested and later are not visited.
    SceneObject* found = world.FirstLiveObject([&](SceneObject& o) {
        seen.push_back(o.Name());
        return o.CompareTag("Target");
    });
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), "hidden");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "hidden"}));
}

}  // namespace

namespace {

namespace frame_hooks {
struct Plain : engine::Cloneable<Plain> {};
struct LateOnly : engine::Cloneable<LateOnly> {
    void OnLateUpdate() override {}
};
// Overrides nothing itself, but inherits its base's late update.
struct FromLateOnly : engine::Cloneable<FromLateOnly, LateOnly> {};
// The override is private, so outside code cannot name it, yet a virtual call through the base
// still reaches it.
struct Hidden : engine::Cloneable<Hidden> {
private:
    void OnUpdate() override {}
};
}  // namespace frame_hooks

TEST(FrameHooks, AClassGetsTheHooksItOrItsBasesOverride) {
    using engine::Component;
    namespace fh = frame_hooks;
    const uint8_t all =
        Component::FixedUpdateHook | Component::UpdateHook | Component::LateUpdateHook;
    // The mask is asked of a temporary that is in no world, so it must come from the class and not
    // from being enabled or live.
    struct Case {
        const char* name;
        uint8_t hooks;
        uint8_t expected;
    };
    for (const Case& c :
         {Case{"plain", fh::Plain().FrameHooks(), 0},
          Case{"late only", fh::LateOnly().FrameHooks(), Component::LateUpdateHook},
          Case{"inherited", fh::FromLateOnly().FrameHooks(), Component::LateUpdateHook},
          // An override out of sight is taken to be one.
          Case{"hidden", fh::Hidden().FrameHooks(), Component::UpdateHook},
          Case{"every hook", Probe().FrameHooks(), all}}) {
        EXPECT_EQ(c.hooks, c.expected) << c.name;
    }
}

TEST_F(Lifecycle, UpdatesKeepTheirOrderAsComponentsComeAndGo) {
    SceneObject& a = world.Add(MakeProbe("a"));
    SceneObject& b = world.Add(MakeProbe("b"));
    world.Add(MakeProbe("c"));
    // Components that never update sit between them.
    b.AddComponent<frame_hooks::Plain>();
    world.Step(Frame);
    world.Destroy(&b);
    world.Step(Frame);
    world.Add(MakeProbe("d"));
    // Switched off and on after d was added: were a put back at the end of the order, the updates
    // would read c, d, a.
    a.GetComponent<Probe>()->SetEnabled(false);
    a.GetComponent<Probe>()->SetEnabled(true);
    journal.clear();
    world.Step(Frame);
    std::vector<std::string> updates;
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(updates),
                 [](const std::string& e) { return e.ends_with(":update"); });
    // Re-enabling keeps a component's place; a destroyed one leaves no gap behind.
    EXPECT_EQ(updates, (std::vector<std::string>{"a:update", "c:update", "d:update"}));
}

}  // namespace
