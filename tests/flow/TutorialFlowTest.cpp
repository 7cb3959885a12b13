/*
 * Checks the wiring between the battle's announcements and the tutorial by invoking events by hand
 * and looking at two results: which tutorial hooks were recorded, in order, and whether the spawn
 * button group is active. Each test builds its own Wiring, whose constructor saves the "Tutorial"
 * value and links the objects before they join the world. One test runs a table of announcements
 * with the tutorial unfinished and finished, another covers hiding the buttons, and the last
 * covers unsubscribing.
 */
#include "flow/TutorialFlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/GridDragger.h"
#include "battle/PlayerController.h"
#include "core/GameData.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_NewUnlock.h"

namespace {

using battle::PlayerWeapon;
using Calls = std::vector<std::string>;

// Records the tutorial's hooks, in order.
class ProbeTutorial : public engine::Cloneable<ProbeTutorial, ui::Tutorial_Control> {
public:
    Calls calls;
    // The overrides only record and never call the base class, so a hook's real work cannot add
    // calls or change the button group.
    void OnBattleTutorialCompleted() override { calls.push_back("OnBattleTutorialCompleted"); }
    void OnSpawnTutorialCompleted() override { calls.push_back("OnSpawnTutorialCompleted"); }
    void AnimateHand() override { calls.push_back("AnimateHand"); }
    void OnObjectsMerged() override { calls.push_back("OnObjectsMerged"); }
    void FirstMergeDone() override { calls.push_back("FirstMergeDone"); }
};

// An army, a new unlock panel, the spawn buttons (shown halfway: hidden) and a recording
// tutorial, with the tutorial's flow between them. Nothing else: the announcements are made
// by hand.
struct Wiring {
    explicit Wiring(int32_t tutorialDone) {
        // Saved before any object joins the world, so code that runs as objects are added already
        // finds the value.
        world.Prefs().SetInt("Tutorial", tutorialDone);
        auto army = engine::SceneObject::Create("PlayerController");
        controller = &battle::PlayerController::AddTo(*army);
        auto panelObject = engine::SceneObject::Create("UI_NewUnlock");
        panel = &panelObject->AddComponent<ui::UI_NewUnlock>();
        auto group = engine::SceneObject::Create("SpawnBtnGroup");
        group->SetActive(false);
        // The raw pointers are taken before the owning handles are moved into the world below;
        // afterwards the world keeps the objects alive.
        spawnGroup = group.get();
        auto object = engine::SceneObject::Create("Tutorial");
        tutorial = &object->AddComponent<ProbeTutorial>();
        // The flow sits on the same object as the recording tutorial, so destroying that object
        // removes both.
        auto& flow = object->AddComponent<flow::TutorialFlow>();
        flow.player = controller;
        flow.tutorial = tutorial;
        flow.unlockPanel = panel;
        flow.SpawnBtnGroup = spawnGroup;
        tutorialFlow = &flow;
        world.Add(std::move(object));
        world.Add(std::move(army));
        world.Add(std::move(panelObject));
        world.Add(std::move(group));
    }

    engine::World world;
    battle::PlayerController* controller = nullptr;
    ui::UI_NewUnlock* panel = nullptr;
    ProbeTutorial* tutorial = nullptr;
    flow::TutorialFlow* tutorialFlow = nullptr;
    engine::SceneObject* spawnGroup = nullptr;
};

TEST(TutorialFlow, EachAnnouncementMovesTheTutorialOrTheSpawnButtons) {
    struct Case {
        const char* name;
        std::function<void(Wiring&)> announce;
        Calls unfinished;  // the tutorial's hooks while "Tutorial" is 0
        Calls finished;    // and once it is 1
        // The group starts hidden, so false means the announcement did not show it; this table
        // cannot detect hiding, which has its own test.
        bool shownUnfinished;
        bool shownFinished;
    };
    const Case cases[] = {
        {"a paid purchase",
         [](Wiring& w) { w.controller->shop->OnUnitBought.Invoke(PlayerWeapon::Melee, true); },
         {"OnSpawnTutorialCompleted"},
         {},
         false,
         false},
        {"a free unit (the first run's, a video's)",
         [](Wiring& w) {
             w.controller->shop->OnUnitBought.Invoke(PlayerWeapon::Projectile, false);
         },
         {},
         {},
         false,
         false},
        {"a drop into a free cell",
         [](Wiring& w) { w.controller->dragger->OnUnitPlaced.Invoke(); },
         {"AnimateHand"},
         {"AnimateHand"},
         false,
         false},
        {"a merge's start",
         [](Wiring& w) { w.controller->dragger->OnMergeStarted.Invoke(); },
         {"OnObjectsMerged"},
         {},
         false,
         false},
        {"a merge with nothing to wait for",
         [](Wiring& w) { w.controller->dragger->OnMergeWithoutPanel.Invoke(); },
         {"FirstMergeDone"},
         {},
         false,
         true},
        {"the panel closed",
         [](Wiring& w) { w.panel->OnClosed.Invoke(); },
         {"FirstMergeDone"},
         {},
         false,
         true},
        {"the battle's start",
         [](Wiring& w) { w.controller->referee->OnBattleStarted.Invoke(); },
         {"OnBattleTutorialCompleted"},
         {},
         false,
         false},
    };
    for (const Case& c : cases) {
        for (int32_t done : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (done ? ", tutorial finished" : ""));
            // A fresh wiring for each pass keeps recorded calls and a shown group from leaking
            // into the next one.
            Wiring w(done);
            c.announce(w);
            // For "the panel closed", done 0 expects one FirstMergeDone and a hidden group, while
            // done 1 expects no calls and a shown group.
            EXPECT_EQ(w.tutorial->calls, done ? c.finished : c.unfinished);
            EXPECT_EQ(w.spawnGroup->ActiveSelf(), done ? c.shownFinished : c.shownUnfinished);
        }
    }
}

TEST(TutorialFlow, TheUnlockTransitionHidesTheSpawnButtons) {
    for (int32_t done : {0, 1}) {
        SCOPED_TRACE(done);
        Wiring w(done);
        // Shown first, because the wiring starts it hidden and the check below would otherwise
        // pass without any reaction.
        w.spawnGroup->SetActive(true);
        w.controller->dragger->OnUnlockTransition.Invoke();
        EXPECT_FALSE(w.spawnGroup->ActiveSelf());
        EXPECT_TRUE(w.tutorial->calls.empty());
    }
}

TEST(TutorialFlow, StopsListeningWhenItGoes) {
    Wiring w(0);
    w.world.Destroy(&w.tutorialFlow->GetSceneObject());
    // The step gives teardown that the world puts off until its next update a chance to run before
    // the counts are read.
    w.world.Step(1.0f / 60);
    // Expecting exactly zero relies on the flow being the only listener in this wiring; another
    // subscriber would keep the count above it.
    EXPECT_EQ(w.controller->shop->OnUnitBought.ListenerCount(), 0u);
    EXPECT_EQ(w.controller->dragger->OnMergeStarted.ListenerCount(), 0u);
    EXPECT_EQ(w.panel->OnClosed.ListenerCount(), 0u);
    EXPECT_EQ(w.controller->referee->OnBattleStarted.ListenerCount(), 0u);
}

}  // namespace
