#include "ui/Tutorial_Control.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ScriptParser.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "battle/BattleReferee.h"
#include "battle/ObjProperties.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "core/GameData.h"
#include "engine/HeadlessHost.h"
#include "engine/SpriteRenderer.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/TweenAnimation.h"
#include "flow/GameManager.h"

namespace {

using engine::SceneObject;
using engine::Vec3;
using Names = std::vector<std::string>;

// Notes the tutorial's step each frame, after the frame's routines and tweens, whenever it
// changes.
class StepRecorder : public engine::Cloneable<StepRecorder> {
public:
    std::function<std::string()> step;
    Names steps;

    void OnLateUpdate() override {
        std::string now = step();
        if (steps.empty() || steps.back() != now) {
            steps.push_back(now);
        }
    }
};

// The game's own gameplay scene, built from data, on a save that holds `save`.
class TutorialScene {
public:
    explicit TutorialScene(std::map<std::string, int32_t> save = {})
        : session(testsupport::ShippedContent(), {"", "", 1}), host(session.World()) {
        for (const auto& [key, value] : save) {
            session.World().Prefs().SetInt(key, value);
        }
        session.Start(false);
        host.StepFrames(2);
    }

    battle::PlayerController& Army() { return *battle::PlayerController::instance; }
    flow::GameManager& Flow() { return *flow::GameManager::Instance; }
    ui::Tutorial_Control& Tutorial() { return *Flow().tutorial; }
    SceneObject& Group() { return *Flow().SpawnBtnGroup; }
    // Inactive buttons too, which World::Find skips.
    SceneObject& Button(const char* name) { return *Group().FindChild(name); }

    // The draw order among the tutorial's mask and the bar's buttons.
    Names Order() {
        Names names;
        for (const auto& child : Group().Children()) {
            names.push_back(child->Name());
        }
        return names;
    }
    void SetOrder(const Names& names) {
        for (size_t i = 0; i < names.size(); ++i) {
            Group().FindChild(names[i])->GetTransform().SetSiblingIndex(static_cast<int>(i));
        }
    }
    nlohmann::json Dump(const char* section) { return app::StateDump::Capture(session)[section]; }
    void Tap(const char* name) {
        ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), name));
        host.StepFrame();
    }
    bool Shown(const engine::Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
    bool MaskShown() { return Tutorial().Mask->GetSceneObject().ActiveInHierarchy(); }
    engine::TweenAnimation& Pulse(const char* button) {
        return *Button(button).GetComponent<engine::TweenAnimation>();
    }
    engine::TweenAnimation& BattleGlow() {
        return *Army()
                    .referee->Battle_Btn->GetTransform()
                    .GetChild(1)
                    .GetSceneObject()
                    .GetComponent<engine::TweenAnimation>();
    }
    int32_t StoredTutorial() { return session.World().Prefs().GetInt("Tutorial", -1); }

    app::GameSession session;
    engine::HeadlessHost host;
};

float ScaleOf(SceneObject& o) {
    return o.GetTransform().LocalScale().x;
}

TEST(TutorialTest, FreshInstallStartsWithTheBuyStep) {
    TutorialScene scene;
    ui::Tutorial_Control& t = scene.Tutorial();
    EXPECT_TRUE(t.GetSceneObject().ActiveSelf());
    EXPECT_TRUE(scene.MaskShown());
    EXPECT_FALSE(scene.Shown(t.Hand));
    EXPECT_FALSE(scene.Shown(t.buttonHand));
    EXPECT_FALSE(t.flag);
    EXPECT_EQ(t.span_melee.Get(), &scene.Pulse("SpawnMelee_Btn"));
    EXPECT_EQ(t.span_projectile.Get(), &scene.Pulse("SpawnProjectile_Btn"));
    EXPECT_EQ(scene.Dump("tutorial")["step"], "buy");
    EXPECT_EQ(scene.StoredTutorial(), -1);

    // Only the melee button pulses: its scale moves, the projectile button's stays at rest.
    scene.host.AdvanceSeconds(0.2);
    EXPECT_GT(ScaleOf(scene.Button("SpawnMelee_Btn")), 1.001f);
    EXPECT_FLOAT_EQ(ScaleOf(scene.Button("SpawnProjectile_Btn")), 1.0f);
    EXPECT_EQ(scene.Dump("tutorial")["pulsing"], nlohmann::json::array({"SpawnMelee_Btn"}));
}

// Each move shifts the others; the expected orders apply the moves one after the other by
// hand. A sibling the tutorial does not move drifts to the end of the bar.
TEST(TutorialTest, RestackingAppliesItsMovesInSequence) {
    const Names afterSetup = {"FreeSpawnMelee_Btn",  "Battle_Btn",
                              "TutorialMask",        "SpawnMelee_Btn",
                              "SpawnProjectile_Btn", "FreeSpawnProjectile_Btn",
                              "BarBackground"};
    const Names afterMerge = {"FreeSpawnProjectile_Btn",
                              "SpawnMelee_Btn",
                              "SpawnProjectile_Btn",
                              "Battle_Btn",
                              "TutorialMask",
                              "FreeSpawnMelee_Btn",
                              "BarBackground"};
    struct Case {
        const char* name;
        Names start;
    };
    const Case cases[] = {
        {"the bar as the data lays it out",
         {"Battle_Btn", "SpawnMelee_Btn", "FreeSpawnMelee_Btn", "SpawnProjectile_Btn",
          "FreeSpawnProjectile_Btn", "TutorialMask", "BarBackground"}},
        {"the mask and an extra sibling first",
         {"BarBackground", "TutorialMask", "FreeSpawnProjectile_Btn", "SpawnProjectile_Btn",
          "FreeSpawnMelee_Btn", "SpawnMelee_Btn", "Battle_Btn"}},
        {"the extra sibling among the buttons",
         {"SpawnMelee_Btn", "TutorialMask", "Battle_Btn", "BarBackground", "SpawnProjectile_Btn",
          "FreeSpawnMelee_Btn", "FreeSpawnProjectile_Btn"}},
    };
    TutorialScene scene;
    scene.Group().AddChild(SceneObject::Create("BarBackground"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene.SetOrder(c.start);
        ASSERT_EQ(scene.Order(), c.start);
        scene.Tutorial().Setup();
        EXPECT_EQ(scene.Order(), afterSetup);
        scene.Tutorial().FirstMergeDone();
        EXPECT_EQ(scene.Order(), afterMerge);
    }
}

TEST(TutorialTest, ThePaidPurchaseStartsTheMergeStepWithTheHandLooping) {
    TutorialScene scene;
    scene.host.AdvanceSeconds(0.3);  // mid-pulse
    scene.Tap("SpawnMelee_Btn");
    ui::Tutorial_Control& t = scene.Tutorial();
    battle::PlayerController& army = scene.Army();
    ASSERT_EQ(army.PlayerObjects.size(), 2u);
    EXPECT_TRUE(t.flag);
    EXPECT_FALSE(scene.Group().ActiveSelf());
    EXPECT_FALSE(scene.MaskShown());
    EXPECT_TRUE(scene.Shown(t.Hand));
    EXPECT_FALSE(scene.Pulse("SpawnMelee_Btn").Enabled());
    EXPECT_FALSE(scene.Pulse("SpawnProjectile_Btn").Enabled());
    EXPECT_FLOAT_EQ(ScaleOf(scene.Button("SpawnMelee_Btn")), 1.0f);
    EXPECT_EQ(scene.Dump("tutorial")["step"], "merge");
    EXPECT_EQ(scene.StoredTutorial(), -1);

    // From the second unit to the first over 1 s, then again from the second. Restarted here
    // so that the loop's time starts now.
    t.AnimateHand();
    const Vec3 first = army.PlayerObjects[0]->GetTransform().Position();
    const Vec3 second = army.PlayerObjects[1]->GetTransform().Position();
    ASSERT_GT((first - second).Magnitude(), 1.0f);
    engine::Transform& hand = t.Hand->GetTransform();
    EXPECT_LT((hand.Position() - second).Magnitude(), 1e-4f);
    scene.host.AdvanceSeconds(0.5);
    EXPECT_GT((hand.Position() - second).Magnitude(), 0.1f);
    EXPECT_GT((hand.Position() - first).Magnitude(), 0.1f);
    scene.host.AdvanceSeconds(0.45);
    EXPECT_LT((hand.Position() - first).Magnitude(), 0.15f);
    scene.host.AdvanceSeconds(0.1);
    EXPECT_LT((hand.Position() - second).Magnitude(), 0.5f);
    EXPECT_TRUE(t.move.IsActive());

    // The picture rides above the path, over the units: neither the ground at their feet nor
    // a unit in front may cut it.
    ASSERT_EQ(hand.ChildCount(), 1);
    auto* picture = hand.GetChild(0).GetSceneObject().GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->overlay);
    EXPECT_GT(picture->GetTransform().Position().y - hand.Position().y, 0.5f * picture->size.y);
}

TEST(TutorialTest, AnimateHandNeedsTheMergeStepAndTwoUnits) {
    TutorialScene scene;
    ui::Tutorial_Control& t = scene.Tutorial();
    // Before the purchase the flag is clear: nothing happens.
    t.AnimateHand();
    EXPECT_FALSE(scene.Shown(t.Hand));
    EXPECT_FALSE(t.move.IsActive());

    scene.Tap("SpawnMelee_Btn");
    ASSERT_TRUE(t.move.IsActive());
    // With one unit left the hand is shown where it is and does not move.
    auto& army = scene.Army();
    auto second = army.PlayerObjects.back();
    army.PlayerObjects.pop_back();
    t.AnimateHand();
    EXPECT_TRUE(scene.Shown(t.Hand));
    EXPECT_FALSE(t.move.IsActive());
    const Vec3 still = t.Hand->GetTransform().Position();
    scene.host.AdvanceSeconds(0.5);
    EXPECT_EQ(t.Hand->GetTransform().Position(), still);

    // Both units again, the second one elsewhere: the path restarts from its new place.
    army.PlayerObjects.push_back(second);
    second->GetTransform().SetPosition({3, 0, -9});
    t.AnimateHand();
    EXPECT_TRUE(t.move.IsActive());
    EXPECT_LT((t.Hand->GetTransform().Position() - Vec3{3, 0, -9}).Magnitude(), 1e-4f);
}

TEST(TutorialTest, TheMergeHidesTheHandAndTheFirstMergeDoneStartsTheBattleStep) {
    TutorialScene scene;
    ui::Tutorial_Control& t = scene.Tutorial();
    scene.Tap("SpawnMelee_Btn");
    t.OnObjectsMerged();
    EXPECT_FALSE(t.move.IsActive());
    EXPECT_FALSE(scene.Shown(t.Hand));
    EXPECT_TRUE(t.flag);

    // The glow sits in the hidden spawn group and plays again when the group comes back.
    engine::TweenAnimation& glow = scene.BattleGlow();
    ASSERT_FALSE(glow.IsPaused());
    // Done twice, as each close of the new unlock panel does: the same state both times.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        t.FirstMergeDone();
        EXPECT_FALSE(t.flag);
        EXPECT_TRUE(scene.Group().ActiveSelf());
        EXPECT_TRUE(scene.MaskShown());
        EXPECT_TRUE(scene.Shown(t.buttonHand));
        EXPECT_FALSE(scene.Pulse("SpawnMelee_Btn").Enabled());
        EXPECT_FALSE(scene.Pulse("SpawnProjectile_Btn").Enabled());
        EXPECT_TRUE(glow.IsPaused());
        const Vec3 held = glow.GetTransform().LocalScale();
        scene.host.AdvanceSeconds(0.3);
        EXPECT_EQ(glow.GetTransform().LocalScale(), held);
        EXPECT_EQ(scene.Dump("tutorial")["step"], "battle");
    }
    EXPECT_EQ(scene.StoredTutorial(), -1);
}

TEST(TutorialTest, TheBattleStoresTheTutorialAndTheNextResetHidesIt) {
    TutorialScene scene;
    scene.Tap("SpawnMelee_Btn");
    scene.Tutorial().OnObjectsMerged();
    scene.Tutorial().FirstMergeDone();
    scene.Tap("Battle_Btn");
    ui::Tutorial_Control& t = scene.Tutorial();
    EXPECT_EQ(scene.StoredTutorial(), 1);
    EXPECT_EQ(core::GameData::Tutorial(), 1);
    EXPECT_FALSE(scene.MaskShown());
    EXPECT_FALSE(scene.Shown(t.Hand));
    EXPECT_FALSE(scene.Group().ActiveSelf());
    EXPECT_FLOAT_EQ(ScaleOf(scene.Button("SpawnMelee_Btn")), 1.0f);
    EXPECT_EQ(scene.Dump("tutorial")["step"], "complete");

    // By handle: the new scene's component may well sit at the old one's address.
    const engine::Handle before = t.GetHandle();
    engine::World& world = scene.session.World();
    world.LoadScene(world.ActiveScene().Name());
    scene.host.StepFrames(3);
    ui::Tutorial_Control& next = scene.Tutorial();
    ASSERT_NE(next.GetHandle(), before);
    EXPECT_FALSE(next.GetSceneObject().ActiveSelf());
    EXPECT_FALSE(next.Mask->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(scene.Pulse("SpawnMelee_Btn").IsPlaying());
    // AnimateHand is still called on drops; the flag is clear, so it does nothing.
    next.AnimateHand();
    EXPECT_FALSE(next.Hand->ActiveSelf());
}

// With the tutorial done, drops still reach the tutorial, and nothing of it shows.
TEST(TutorialTest, ACompletedTutorialStaysHidden) {
    for (int32_t stored : {1, 7}) {
        SCOPED_TRACE(stored);
        TutorialScene scene({{"Tutorial", stored}});
        ui::Tutorial_Control& t = scene.Tutorial();
        EXPECT_FALSE(t.GetSceneObject().ActiveSelf());
        EXPECT_FALSE(t.Mask->GetSceneObject().ActiveSelf());
        EXPECT_FALSE(scene.Pulse("SpawnMelee_Btn").IsPlaying());
        EXPECT_EQ(scene.Dump("tutorial")["step"], "complete");
        t.AnimateHand();
        EXPECT_FALSE(t.Hand->ActiveSelf());
        EXPECT_FALSE(t.move.IsActive());
    }
}

// The whole first run through the game's own inputs: buy, drag onto the free unit, close the
// new unlock panel, fight. Every step shows in order and only the battle stores the tutorial.
TEST(TutorialTest, TheFirstRunWalksThroughEveryStep) {
    TutorialScene scene;
    auto* recorder = &scene.session.World()
                          .Add(SceneObject::Create("StepRecorder"))
                          .AddComponent<StepRecorder>();
    app::GameSession* session = &scene.session;
    recorder->step = [session] {
        auto t = app::StateDump::Capture(*session)["tutorial"];
        return t.is_null() ? std::string("none") : t["step"].get<std::string>();
    };
    auto parsed = app::ScriptParser::Parse(
        "wait 0.5\n"
        "tap SpawnMelee_Btn\n"
        "wait 0.5\n"
        "drag Cell_0 Cell_1\n"
        "wait 8\n"
        "expect /newUnlock/shown true\n"
        "expect /prefs/Tutorial null\n"
        "tap NoThanksButton\n"
        "wait 1\n"
        "expect /prefs/Tutorial null\n"
        "tap Battle_Btn\n"
        "wait 1\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    std::ostringstream out;
    std::ostringstream err;
    app::ScriptRunner runner(scene.session, out, err);
    ASSERT_EQ(runner.Run(*parsed, false), app::ScriptRunner::Done) << err.str();
    EXPECT_EQ(recorder->steps, (Names{"buy", "merge", "battle", "complete"}));
    EXPECT_EQ(scene.StoredTutorial(), 1);
}

}  // namespace
