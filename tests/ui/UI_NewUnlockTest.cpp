/*
 * Checks how the panel that presents a newly unlocked character shows, animates, queues, takes a
 * claim or a decline, and holds back the merge behind it. UnlockScene builds a battlefield with
 * cameras, a canvas and probes for ads and the tutorial; a test then calls the panel, runs frames
 * and reads the state back through the scene's small queries. Timing is covered by Timeline, which
 * records when conditions change, and ExpectTimeline, which compares those notes with a schedule.
 * The merge side is followed through a routine that awaits the panel's wait, or through the
 * controller's own merge. The final test uses the panel as the game's data wires it, in a full
 * session.
 */
#include "ui/UI_NewUnlock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../battle/GridFixture.h"
#include "../support/AdProbe.h"
#include "../support/Frame.h"
#include "../support/ShippedData.h"
#include "../support/TutorialProbe.h"
#include "app/GameSession.h"
#include "app/ServicePump.h"
#include "app/StateDump.h"
#include "battle/CharacterEvolution.h"
#include "battle/GridDragger.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameManager.h"
#include "flow/TutorialFlow.h"
#include "platform/ScriptedAdService.h"
#include "services/ParticleManager.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_UpgradePanel.h"

namespace {

using battle::PlayerWeapon;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using platform::RewardedOutcome;
using Lines = std::vector<std::string>;

using testsupport::TutorialProbe;

// Samples named conditions after each frame's routines and tweens and notes every change with
// the game time since it was armed, so a test can compare the whole course of an animation.
class Timeline : public engine::Cloneable<Timeline> {
public:
    struct Note {
        // The watch's name followed by " on" or " off", so expected lists spell out both, as in
        // "card2 on".
        std::string what;
        double at;
    };

    // The condition is called again each frame and usually captures test locals by reference, so
    // those must stay alive while frames run. Changes seen in the same frame are noted in the
    // order of registration, and expected lists have to follow that order.
    void Watch(std::string name, std::function<bool()> holds) {
        m_watches.push_back({std::move(name), std::move(holds), false});
    }
    // Takes each condition's present value as its baseline, so a condition that already holds
    // yields no "on" note. Arming before a call records what the call switches; arming after it
    // records only what follows. Calling it again drops the earlier notes and restarts the clock.
    void Arm() {
        m_start = engine::Time::GameTime();
        m_notes.clear();
        for (auto& w : m_watches) {
            w.last = w.holds();
        }
    }
    const std::vector<Note>& Notes() const { return m_notes; }

    // Something switched directly between two frames is first seen here, one frame late, which the
    // tolerance of ExpectTimeline absorbs. A condition that flips and flips back between two
    // samples leaves no note.
    void OnLateUpdate() override {
        for (auto& w : m_watches) {
            bool now = w.holds();
            if (now != w.last) {
                m_notes.push_back(
                    {w.name + (now ? " on" : " off"), engine::Time::GameTime() - m_start});
                w.last = now;
            }
        }
    }

private:
    struct Entry {
        std::string name;
        std::function<bool()> holds;
        bool last;
    };
    std::vector<Entry> m_watches;
    std::vector<Note> m_notes;
    double m_start = 0;
};

// Notes must match in order, each within a couple of frames of its expected time.
void ExpectTimeline(const std::vector<Timeline::Note>& actual,
                    const std::vector<Timeline::Note>& expected) {
    // Prints both lists in one form on failure, for example "card2 on @1.000", since a bare
    // mismatch would not tell which step drifted.
    auto show = [](const std::vector<Timeline::Note>& notes) {
        std::string s;
        for (const auto& n : notes) {
            char at[32];
            std::snprintf(at, sizeof at, " @%.3f", n.at);
            s += n.what + at + "\n";
        }
        return s;
    };
    // With lists of different length the loop never starts, so indexing expected by actual's range
    // stays in bounds. An extra change fails the comparison just as a missing one does.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) {
        // Two and a half frames allow for the frame in which a direct call is first sampled and
        // for rounding of a wait up to a whole frame, without letting a step slip by three frames.
        same = actual[i].what == expected[i].what &&
               std::fabs(actual[i].at - expected[i].at) <= 2.5 * FrameTime;
    }
    EXPECT_TRUE(same) << "actual:\n" << show(actual) << "expected:\n" << show(expected);
}

// A showing without a merge behind it: the wait it returns goes unused, and the tests read the
// hold from the panel itself.
void NoMerge(engine::Routine) {}

// A merge's wait: notes when the panel lets it go on.
engine::Routine Awaiting(engine::Routine wait, bool& done) {
    // The flag is set only when the routine is resumed, so a test has to run a frame after the
    // panel lets go before reading it. It is held by reference and must outlive the routine.
    co_await std::move(wait);
    done = true;
}

float ScaleOf(const engine::Transform& t) {
    // The x axis stands for the whole scale, as the elements measured here are expected to scale
    // evenly.
    return t.LocalScale().x;
}

// Where a UI element's pivot sits on the canvas (its rect is scaled about the pivot).
Vec2 Pivot(const SceneObject& o) {
    const auto* rect = o.GetComponent<engine::RectTransform>();
    // The world rect gives an edge and a size, so the pivot is its fraction of the way along: an
    // edge at 100, a width of 200 and a pivot of 0.5 give 200. Comparing pivots in world space
    // lets elements under different parents be matched, whatever their own scale.
    engine::Rect r = rect->WorldRect();
    return {r.x + rect->pivot.x * r.width, r.y + rect->pivot.y * r.height};
}

bool Near(Vec2 a, Vec2 b, float eps = 0.01f) {
    return (a - b).Length() <= eps;
}

// The battlefield of the grid tests with everything the panel reaches: cameras, the collection
// panel, the rewarded-ad service and the panel itself on a canvas; and, as in the game, the
// tutorial's flow that follows the merge and the panel with the spawn buttons and a tutorial
// probe. The card row is scaled and the arrow sits outside it, so the arrow's
// trip from the stage-1 card crosses frames of different scale.
class UnlockScene {
public:
    // Melee levels 0..7 are characters 0..7, projectile levels 10..17; 8 and 9 are none.
    static constexpr int Positions = 18;

    // The tutorial value goes into the save the battlefield is built from, so it is in place
    // before any component of the scene is added. 1 means the tutorial is done, 0 that it is still
    // running.
    explicit UnlockScene(int32_t tutorialDone = 1) : field(Options(tutorialDone)) {
        ads.InstallNow();
        engine::World& world = field.world;
        world.AddSubsystem<app::ServicePump>();

        // The cameras come before BuildPanel, which copies their pointers into the panel.
        auto cameras = SceneObject::Create("Cameras");
        SceneObject& main = cameras->AddChild(SceneObject::Create("MainCamera"));
        mainCamera = &main.AddComponent<engine::Camera>();
        SceneObject& mm = cameras->AddChild(SceneObject::Create("MMCam"));
        mmCam = &mm.AddComponent<engine::CameraShake>();
        mm.AddComponent<engine::VirtualCamera>();
        SceneObject& unlock = cameras->AddChild(SceneObject::Create("UnlockCam"));
        unlockCamera = &unlock.AddComponent<engine::VirtualCamera>();
        unlockCamera->priority = 20;
        // The unlock camera starts off, so that switching it on is the transition's doing and its
        // absence in other tests means something.
        unlock.SetActive(false);
        world.Add(std::move(cameras));

        auto collection = SceneObject::Create("UI_UpgradePanel");
        collection->AddComponent<ui::UI_UpgradePanel>();
        world.Add(std::move(collection));

        BuildPanel();
        // A merge run by the controller reaches the panel through the dragger, so without this
        // link the tests that call Merge would show nothing.
        field.controller->dragger->NewUnlockPanel = panel;

        auto spawnButtons = SceneObject::Create("SpawnBtnGroup");
        // Hidden at first, so that finding the buttons active after a close proves that the close
        // showed them.
        spawnButtons->SetActive(false);
        spawnGroup = &world.Add(std::move(spawnButtons));
        auto tutorialObject = SceneObject::Create("TutorialProbe");
        tutorial = &tutorialObject->AddComponent<TutorialProbe>();
        auto& tutorialFlow = tutorialObject->AddComponent<flow::TutorialFlow>();
        tutorialFlow.player = field.controller;
        tutorialFlow.tutorial = tutorial;
        // The flow is linked to the same panel and the same controller as the merge, which is how
        // closing the panel leads to the spawn buttons or to the tutorial's next step.
        tutorialFlow.unlockPanel = panel;
        tutorialFlow.SpawnBtnGroup = spawnGroup;
        world.Add(std::move(tutorialObject));
        // One frame runs before the test gets the scene, so tests begin with a panel that has
        // already been through its first frame.
        field.Frames(1);
    }

    UnlockScene(const UnlockScene&) = delete;
    UnlockScene& operator=(const UnlockScene&) = delete;

    // Every occupied player cell as "cell:identity/stage".
    Lines PlayerUnits() {
        Lines out;
        for (const auto& ref : field.playerGrid->Grid) {
            const battle::GridBox* cell = ref.Get();
            // An empty reference, a free cell and a cell whose unit is gone all end up as null and
            // are skipped. Units taken out for a merge are therefore missing from the list until
            // the merged one is placed.
            const battle::ObjProperties* u =
                cell && cell->IsOqupied ? cell->CarryObj.Get() : nullptr;
            if (!u) {
                continue;
            }
            const std::string& n = u->GetSceneObject().Name();
            // The stage is read from the object's name, whose last three characters are compared
            // with "_S2"; any other name counts as stage 1. A stage-2 unit of character 12 in
            // Cell_2 reads "Cell_2:12/S2".
            bool evolved = n.size() > 3 && n.compare(n.size() - 3, 3, "_S2") == 0;
            out.push_back(cell->GetSceneObject().Name() + ":" + std::to_string(u->UniquePlayerID) +
                          (evolved ? "/S2" : "/S1"));
        }
        return out;
    }
    // The models on screen.
    std::vector<int> ShownModels() const {
        std::vector<int> out;
        for (size_t i = 0; i < panel->AllModels.size(); ++i) {
            // The hierarchy is asked rather than the model's own flag, so a model switched on
            // inside a closed view does not count as shown. Null entries of the gap are passed
            // over.
            if (panel->AllModels[i] && panel->AllModels[i]->ActiveInHierarchy()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    Lines Ads() const { return ads.Lines(); }
    int Effects(services::ParticleType type) const {
        int n = 0;
        for (const auto& r : field.effectRequests.Values()) {
            // The comparison adds 1 or 0, which makes this a count of requests of one type since
            // the recording began.
            n += r.type == type;
        }
        return n;
    }
    bool Evolved(int id) {
        // Only the key's presence is tested, not its value; the claim test reads the value
        // separately.
        return field.world.Prefs().HasKey(battle::CharacterEvolution::EvolvedKey(id));
    }
    // The panel lets the merge it holds go on.
    bool MergeReleased() const { return !panel->HoldsMerge(); }
    // The merge itself goes on.
    bool AllowMerge() const { return field.controller->dragger->AllowMerge; }
    bool PanelShown() const { return panel->NewUnlockPanel->ActiveSelf(); }
    bool ViewShown() const { return panel->NewUpgradedPanel->ActiveSelf(); }
    bool MainCameraOn() const { return mainCamera->GetSceneObject().ActiveSelf(); }
    bool MMCamOn() const { return mmCam->GetSceneObject().ActiveSelf(); }
    bool UnlockCamOn() const { return unlockCamera->GetSceneObject().ActiveSelf(); }
    bool SpawnButtonsOn() const { return spawnGroup->ActiveSelf(); }
    bool ClaimShown() const { return panel->ClaimButton->GetSceneObject().ActiveSelf(); }
    // The animations scale the whole card, while the panel only refers to the picture on it, so
    // the card is found as the picture's parent. The pictures must stay direct children of their
    // cards in BuildPanel.
    engine::Transform& Card1() const { return *panel->Stage1_Model->GetTransform().Parent(); }
    engine::Transform& Card2() const { return *panel->Stage2_Model->GetTransform().Parent(); }

    // A unit that a merge has just taken out of its cell, as the transition receives it.
    SceneObject& TakeOut(PlayerWeapon weapon, int level, int cell) {
        // Placing the unit first and then undoing its ties leaves a live object that belongs to no
        // cell and is no longer in the controller's list. The object itself is not destroyed here:
        // that is left to the transition.
        battle::ObjProperties* u = field.PlacePlayer(weapon, level, cell);
        EXPECT_NE(u, nullptr);
        std::erase_if(field.controller->PlayerObjects, [u](const auto& r) { return r.Get() == u; });
        field.PlayerCell(cell).PickObj();
        return u->GetSceneObject();
    }

    // First, so that the ad service outlives the world that uses it; installed once the
    // battlefield is built.
    testsupport::AdProbe ads{testsupport::AdProbe::Install::Later};
    battletest::GridFixture field;
    ui::UI_NewUnlock* panel = nullptr;
    TutorialProbe* tutorial = nullptr;
    engine::SceneObject* spawnGroup = nullptr;
    engine::Camera* mainCamera = nullptr;
    engine::CameraShake* mmCam = nullptr;
    engine::VirtualCamera* unlockCamera = nullptr;
    Timeline* timeline = nullptr;
    // The arrow's laid-out place on the canvas, measured before the panel gets to move it; the
    // tests expect the arrow to end here.
    Vec2 arrowHome;

private:
    static battletest::FixtureOptions Options(int32_t tutorialDone) {
        battletest::FixtureOptions o;
        o.save = {{"Tutorial", tutorialDone}};
        return o;
    }

    static SceneObject& UiNode(SceneObject& parent, const std::string& name, Vec2 position,
                               Vec2 size) {
        SceneObject& o = parent.AddChild(SceneObject::Create(name));
        auto& rect = o.AddComponent<engine::RectTransform>();
        rect.SetAnchoredPosition(position);
        rect.sizeDelta = size;
        return o;
    }

    // Builds the node tree first and then points the panel at its parts. It needs the camera
    // pointers already set, and it sets panel, timeline and arrowHome for the rest of the scene.
    void BuildPanel() {
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>().SetStretch();
        SceneObject& root = UiNode(*canvas, "NewUnlockPanel", {}, {});
        root.GetComponent<engine::RectTransform>()->SetStretch();
        SceneObject& cards = UiNode(root, "Cards", {0, 200}, {960, 440});
        // An offset of -300 inside this row is worth only -240 outside it. A panel that placed the
        // arrow with the card's local numbers would miss the card by 60 units, which the pivot
        // checks would catch.
        cards.GetTransform().SetLocalScale({0.8f, 0.8f, 1});
        SceneObject& card1 = UiNode(cards, "Stage1Card", {-300, 0}, {340, 400});
        SceneObject& image1 = UiNode(card1, "Stage1_Model", {0, 30}, {280, 280});
        SceneObject& card2 = UiNode(cards, "Stage2Card", {300, 0}, {340, 400});
        SceneObject& image2 = UiNode(card2, "Stage2_Model", {0, 30}, {280, 280});
        SceneObject& arrow = UiNode(root, "Arrow", {0, 200}, {160, 110});
        SceneObject& claim = UiNode(root, "ClaimButton", {0, -300}, {580, 170});
        claim.AddComponent<engine::Button>();
        SceneObject& noThanks = UiNode(root, "NoThanksButton", {0, -500}, {420, 110});
        noThanks.AddComponent<engine::Button>();

        auto view = SceneObject::Create("NewUpgradedPanel");
        // The lists are indexed by character id, so positions 8 and 9 keep a null entry instead of
        // being left out. Dropping them would shift each projectile character by two, and id 12
        // would open the model of 14.
        std::vector<engine::Ref<SceneObject>> models;
        for (int i = 0; i < Positions; ++i) {
            bool character = i < 8 || i >= 10;
            models.emplace_back(
                character ? &view->AddChild(SceneObject::Create("Model_" + std::to_string(i)))
                          : nullptr);
        }

        auto holder = SceneObject::Create("UI_NewUnlock");
        auto& p = holder->AddComponent<ui::UI_NewUnlock>();
        p.NewUnlockPanel = &root;
        for (int i = 0; i < Positions; ++i) {
            bool character = i < 8 || i >= 10;
            std::string id = std::to_string(i);
            // The same gap as in the models, filled with empty names here, so that one id selects
            // the matching entry in all three lists.
            p.AllStage1_Models.push_back(character ? "char_" + id + "_s1" : "");
            p.AllStage2_Models.push_back(character ? "char_" + id + "_s2" : "");
        }
        p.Stage1_Model = &image1.AddComponent<engine::Image>();
        p.Stage2_Model = &image2.AddComponent<engine::Image>();
        p.ClaimButton = &claim.GetTransform();
        p.NoThanksButton = &noThanks.GetTransform();
        p.Arrow = &arrow.GetTransform();
        p.NewUpgradedPanel = view.get();
        p.AllModels = models;
        p.MainCamera = mainCamera;
        p.MMCam = mmCam;
        p.UnlockCam = &unlockCamera->GetSceneObject();
        timeline = &holder->AddComponent<Timeline>();

        // Both views start open: the panel itself must hide them before its first frame.
        field.world.Add(std::move(canvas));
        field.world.Add(std::move(view));
        // Measured once the canvas is in the world but before the panel is added, so no showing
        // can have moved the arrow yet.
        arrowHome = Pivot(arrow);
        SceneObject& live = field.world.Add(std::move(holder));
        panel = live.GetComponent<ui::UI_NewUnlock>();
    }
};

// ---- Showing and its animations ----

TEST(UI_NewUnlockTest, StartsHiddenAndShowsTheCharactersPictures) {
    UnlockScene scene;
    EXPECT_FALSE(scene.PanelShown());
    EXPECT_FALSE(scene.ViewShown());
    // -1 stands for no character, since 0 is a valid id.
    EXPECT_EQ(scene.panel->CurrentID(), -1);

    struct Case {
        int id;
        const char* stage1;
        const char* stage2;
    };
    // The ids cover one character from each side of the gap and id 0, which code treating 0 as
    // "none" would lose. The cases share one scene, so each showing after the first also has to
    // replace the pictures left by the one before.
    for (const Case& c : {Case{3, "char_3_s1", "char_3_s2"}, Case{14, "char_14_s1", "char_14_s2"},
                          Case{0, "char_0_s1", "char_0_s2"}}) {
        SCOPED_TRACE(c.id);
        NoMerge(scene.panel->ShowNewUnlockPanel(c.id));
        EXPECT_TRUE(scene.PanelShown());
        EXPECT_EQ(scene.panel->Stage1_Model->sprite, c.stage1);
        EXPECT_EQ(scene.panel->Stage2_Model->sprite, c.stage2);
        EXPECT_EQ(scene.panel->CurrentID(), c.id);
        EXPECT_TRUE(scene.panel->OnRewardedAd);
        // Far too short for the animation to finish, so the decline and the next showing also
        // interrupt a running one.
        scene.field.Seconds(0.3);
        scene.panel->BUTTON_ClosePanel(false);
    }
}

TEST(UI_NewUnlockTest, CardsArrowAndButtonsAnimateOnTheirSchedule) {
    UnlockScene scene;
    engine::Transform& arrow = *scene.panel->Arrow;
    engine::Transform& noThanks = *scene.panel->NoThanksButton;
    engine::Transform& claim = *scene.panel->ClaimButton;
    Timeline& t = *scene.timeline;
    t.Watch("card1", [&] { return ScaleOf(scene.Card1()) > 0; });
    t.Watch("arrow on card1", [&] {
        return Near(Pivot(arrow.GetSceneObject()), Pivot(scene.Card1().GetSceneObject()));
    });
    t.Watch("arrow home", [&] { return Near(Pivot(arrow.GetSceneObject()), scene.arrowHome); });
    t.Watch("card2", [&] { return ScaleOf(scene.Card2()) > 0; });
    t.Watch("noThanks", [&] { return ScaleOf(noThanks) > 0; });
    t.Watch("noThanks grown", [&] { return ScaleOf(noThanks) >= 1; });
    t.Watch("merge released", [&] { return scene.MergeReleased(); });

    NoMerge(scene.panel->ShowNewUnlockPanel(2));
    // Armed after the showing, so what the call sets at once is the baseline. The arrow already
    // sits on the card and its first note is "off"; the merge is already held, and the absence of
    // a "merge released" note below proves that it stays held for the whole 2.5 seconds.
    t.Arm();
    // Set at once: everything starts from nothing, the arrow turned and on the stage-1 card.
    EXPECT_EQ(ScaleOf(scene.Card1()), 0);
    EXPECT_EQ(ScaleOf(scene.Card2()), 0);
    EXPECT_EQ(ScaleOf(arrow), 0);
    EXPECT_EQ(ScaleOf(noThanks), 0);
    EXPECT_NEAR(arrow.EulerAngles().z, 90, 0.01);
    EXPECT_TRUE(Near(Pivot(arrow.GetSceneObject()), Pivot(scene.Card1().GetSceneObject())));

    scene.field.Seconds(0.5);
    // The claim button pulses from the start: it swells to 1.1 in half a second and is back at 1.0
    // after a full one.
    EXPECT_NEAR(ScaleOf(claim), 1.1, 0.02);
    scene.field.Seconds(0.5);
    EXPECT_NEAR(ScaleOf(claim), 1.0, 0.02);
    scene.field.Seconds(1.5);

    // The arrow leaves the card at 0.5 and needs a quarter of a second to get home; the second
    // card follows at 1.0. The no-thanks button starts to grow at 1.5 and reaches full size at
    // 2.0, so the offer is on screen well before the way out of it.
    ExpectTimeline(t.Notes(), {{"card1 on", FrameTime},
                               {"arrow on card1 off", 0.5},
                               {"arrow home on", 0.75},
                               {"card2 on", 1.0},
                               {"noThanks on", 1.5},
                               {"noThanks grown on", 2.0}});
    // The timeline only notes that the scales left zero, so this checks that they end at exactly
    // 1.
    for (engine::Transform* done : {&scene.Card1(), &scene.Card2(), &arrow, &noThanks}) {
        EXPECT_FLOAT_EQ(ScaleOf(*done), 1) << done->GetSceneObject().Name();
    }
    EXPECT_NEAR(arrow.EulerAngles().z, 0, 0.01);
    // The claim button keeps pulsing while the panel waits.
    EXPECT_GT(engine::Tweens::Kill(claim), 0);
}

// A character declined while its panel still animates hands the panel to the next one at
// once, which starts from the finished layout.
TEST(UI_NewUnlockTest, ShowingAgainMidAnimationKeepsTheArrowsHome) {
    UnlockScene scene;
    engine::Transform& arrow = *scene.panel->Arrow;
    NoMerge(scene.panel->ShowNewUnlockPanel(2));
    // Character 2 is on show, so this one is only queued; its panel opens when the first is
    // closed.
    NoMerge(scene.panel->ShowNewUnlockPanel(3));
    scene.field.Seconds(0.6);  // the arrow is on its way
    // Guards the test itself: at 0.6 seconds the arrow is between its start at 0.5 and its arrival
    // at 0.75. If it were already home, the interruption would prove nothing.
    ASSERT_FALSE(Near(Pivot(arrow.GetSceneObject()), scene.arrowHome));
    scene.panel->BUTTON_ClosePanel(false);
    // No frame has run since the decline, so the next character must have been taken up within the
    // close call itself.
    EXPECT_EQ(scene.panel->CurrentID(), 3);
    EXPECT_TRUE(Near(Pivot(arrow.GetSceneObject()), Pivot(scene.Card1().GetSceneObject())));
    scene.field.Seconds(2.0);
    // Had the second showing taken the arrow's place in mid-flight as its home, the arrow would
    // come to rest there instead.
    EXPECT_TRUE(Near(Pivot(arrow.GetSceneObject()), scene.arrowHome));
    EXPECT_FLOAT_EQ(ScaleOf(*scene.panel->NoThanksButton), 1);
    // One pulse only: two would fight over the scale.
    EXPECT_EQ(engine::Tweens::Kill(*scene.panel->ClaimButton), 1);
}

// Characters handed over while one is on show wait for their own turn, in order, and each
// merge waits for its own: a claim evolves only its character, a late reward ends no other
// turn.
TEST(UI_NewUnlockTest, EachCharacterGetsItsOwnPanelInTurn) {
    UnlockScene scene;
    // Units of the first two characters stand on the field, so a claim that evolved the wrong one
    // would show in the list of units. The third is a unit taken out of its cell, which makes that
    // turn begin with the transition.
    scene.field.PlacePlayer(PlayerWeapon::Melee, 3, 5);
    scene.field.PlacePlayer(PlayerWeapon::Projectile, 2, 6);
    SceneObject& unit = scene.TakeOut(PlayerWeapon::Melee, 4, 2);
    engine::Ref<SceneObject> unitRef(unit);
    // Whether each merge has been let go on.
    bool first = false;
    bool second = false;
    bool third = false;
    // A wait makes progress only inside a running routine, so each is started on a component of
    // the scene and is carried on by its frames.
    auto merge = [&scene](engine::Routine wait, bool& done) {
        scene.timeline->StartRoutine(Awaiting(std::move(wait), done));
    };
    merge(scene.panel->ShowNewUnlockPanel(3), first);
    merge(scene.panel->ShowNewUnlockPanel(12), second);
    merge(scene.panel->ShowNewUnlockPanel(4, Vec3{0, 3, -6}, Vec3{}, unit), third);
    EXPECT_EQ(scene.panel->CurrentID(), 3);
    EXPECT_TRUE(scene.panel->Busy());
    EXPECT_FALSE(scene.UnlockCamOn()) << "the third waits for its turn";

    scene.field.Seconds(2.0);
    scene.panel->BUTTON_ClosePanel(true);
    scene.ads.Update();  // the video is watched to the end
    scene.field.Seconds(0.5);
    EXPECT_EQ(scene.panel->CurrentID(), 3) << "the reward's step is a second away";
    // Together with the half second before, 1.1 seconds have passed, just beyond the one-second
    // step. The character is evolved by now, yet the turn is not over.
    scene.field.Seconds(0.6);
    EXPECT_TRUE(scene.Evolved(3));
    scene.field.Frames(1);
    EXPECT_FALSE(first) << "the evolved view holds the turn";
    scene.panel->BUTTON_ClosePanel(false);
    EXPECT_TRUE(scene.ViewShown()) << "a decline after the reward is refused";
    scene.panel->CloseUpgradedView();
    // The turn passes on as the view closes, but the waiting routine needs a frame to resume and
    // set its flag.
    scene.field.Frames(1);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(scene.panel->CurrentID(), 12);
    EXPECT_TRUE(scene.PanelShown());

    scene.panel->BUTTON_ClosePanel(false);
    scene.field.Frames(1);
    EXPECT_TRUE(second);
    EXPECT_FALSE(scene.Evolved(12));
    // Only character 3 was claimed, so 12 stays at stage 1. The unit taken out for the third turn
    // is in no cell and does not appear.
    EXPECT_EQ(scene.PlayerUnits(), (Lines{"Cell_5:3/S2", "Cell_6:12/S1"}));
    EXPECT_TRUE(scene.UnlockCamOn()) << "the third's transition begins";
    EXPECT_FALSE(third);
    // The transition releases its merge two seconds in, when the shrunken unit is destroyed, and
    // so long before its panel opens. This is the difference from the first two turns, where the
    // merge waits for the player.
    scene.field.Seconds(2.1);
    EXPECT_FALSE(unitRef);
    EXPECT_TRUE(third);
    EXPECT_TRUE(scene.panel->Busy()) << "its panel is still to come";
    // 2.1 and 4.0 seconds add up to 6.1, just past the sixth second at which the panel appears.
    scene.field.Seconds(4.0);
    EXPECT_EQ(scene.panel->CurrentID(), 4);
    EXPECT_TRUE(scene.PanelShown());
    scene.panel->BUTTON_ClosePanel(false);
    // The last turn has ended with nothing queued behind it, so the panel is free again.
    EXPECT_FALSE(scene.panel->Busy());
    EXPECT_FALSE(scene.PanelShown());
}

// ---- The transition ----

TEST(UI_NewUnlockTest, TransitionSwitchesCamerasShrinksTheUnitAndShowsThePanelAfterSixSeconds) {
    UnlockScene scene;
    SceneObject& unit = scene.TakeOut(PlayerWeapon::Melee, 3, 4);
    scene.field.Seconds(1.0);  // past the unit's entrance
    engine::Ref<SceneObject> unitRef(unit);
    const Vec3 unitAt = unit.GetTransform().Position();
    const float unitScale = ScaleOf(unit.GetTransform());

    Timeline& t = *scene.timeline;
    t.Watch("MMCam", [&] { return scene.MMCamOn(); });
    t.Watch("UnlockCam", [&] { return scene.UnlockCamOn(); });
    t.Watch("effect", [&] { return scene.Effects(services::ParticleType::MergeUpgrade) > 0; });
    // A destroyed unit counts as shrunk, which keeps the condition on to the end; otherwise the
    // watch would read a missing object once the unit is gone.
    t.Watch("shrinking", [&] { return !unitRef || ScaleOf(unitRef->GetTransform()) < unitScale; });
    t.Watch("merge released", [&] { return scene.MergeReleased(); });
    t.Watch("unit", [&] { return static_cast<bool>(unitRef); });
    t.Watch("panel", [&] { return scene.PanelShown(); });
    // Armed before the showing, unlike in the animation test, so the cameras and the hold that the
    // call switches at once appear as changes at 0.
    t.Arm();

    const Vec3 camAt{1, 4, -9};
    NoMerge(scene.panel->ShowNewUnlockPanel(4, camAt, Vec3{12, 180, 0}, unit));
    EXPECT_EQ(scene.unlockCamera->lookAt.Get(), &unit.GetTransform());
    EXPECT_NEAR((scene.unlockCamera->GetTransform().Position() - camAt).Magnitude(), 0, 1e-4);
    scene.field.Seconds(7.0);

    // The effect starts at 1.5 and the unit shrinks from the next frame on until it is destroyed
    // at 2.0, which also frees the merge. The cameras switch back 2.5 seconds later, and the panel
    // comes 1.5 seconds after that.
    ExpectTimeline(t.Notes(), {{"MMCam off", 0},
                               {"UnlockCam on", 0},
                               {"merge released off", 0},
                               {"effect on", 1.5},
                               {"shrinking on", 1.5 + FrameTime},
                               {"merge released on", 2.0},
                               {"unit off", 2.0},
                               {"MMCam on", 4.5},
                               {"UnlockCam off", 4.5},
                               {"panel on", 6.0}});
    const auto& fx = scene.field.effectRequests.Values().back();
    EXPECT_EQ(fx.type, services::ParticleType::MergeUpgrade);
    // The effect is requested at the unit's place, unturned and without a parent, so it does not
    // hang under an object that is destroyed half a second later.
    EXPECT_NEAR((fx.position - unitAt).Magnitude(), 0, 1e-4);
    EXPECT_NEAR(fx.eulerAngles.Magnitude(), 0, 1e-6);
    EXPECT_FALSE(fx.parent);
    EXPECT_EQ(scene.Effects(services::ParticleType::MergeUpgrade), 1);
    EXPECT_EQ(scene.panel->CurrentID(), 4);
}

TEST(UI_NewUnlockTest, TransitionReleasesTheMergeWhenTheUnitIsAlreadyGone) {
    UnlockScene scene;
    SceneObject& unit = scene.TakeOut(PlayerWeapon::Projectile, 1, 0);
    engine::LogCapture log;
    NoMerge(scene.panel->ShowNewUnlockPanel(11, Vec3{0, 3, -6}, Vec3{}, unit));
    // The unit goes before the effect's step at 1.5 seconds, which is where the transition first
    // needs it.
    scene.field.world.Destroy(&unit);
    // 1.6 seconds is past the effect's step but short of the usual release at 2.0. The merge is
    // therefore let go as soon as the unit is found missing, without an effect, and a merge cannot
    // hang on a unit that no longer exists.
    scene.field.Seconds(1.6);
    EXPECT_TRUE(scene.MergeReleased());
    EXPECT_EQ(scene.Effects(services::ParticleType::MergeUpgrade), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "gone"));
    // 6.1 seconds in all: losing the unit skips only its own part, while the cameras still switch
    // back and the panel still opens.
    scene.field.Seconds(4.5);
    EXPECT_TRUE(scene.PanelShown());
    EXPECT_TRUE(scene.MMCamOn());
    EXPECT_FALSE(scene.UnlockCamOn());
}

// ---- Claiming and declining ----

struct ClaimCase {
    const char* name;
    int id;
    RewardedOutcome outcome;
    Lines unitsAfter;
};

TEST(UI_NewUnlockTest, ClaimEvolvesOnlyWhenTheRewardIsEarned) {
    // Two units of character 2 show that a claim upgrades each placed copy. Character 12 shares
    // its level with 2 but not its family, and character 1 is neither, so both serve as a check
    // that nothing else changes.
    const Lines before = {"Cell_0:2/S1", "Cell_1:2/S1", "Cell_2:12/S1", "Cell_3:1/S1"};
    const std::vector<ClaimCase> cases = {
        {"melee earned",
         2,
         RewardedOutcome::Earn,
         {"Cell_0:2/S2", "Cell_1:2/S2", "Cell_2:12/S1", "Cell_3:1/S1"}},
        {"projectile earned",
         12,
         RewardedOutcome::Earn,
         {"Cell_0:2/S1", "Cell_1:2/S1", "Cell_2:12/S2", "Cell_3:1/S1"}},
        {"skipped", 2, RewardedOutcome::Skip, before},
        {"unavailable", 12, RewardedOutcome::Unavailable, before},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, because an evolved key or an open view would carry over
        // into the next.
        UnlockScene scene;
        scene.field.PlacePlayer(PlayerWeapon::Melee, 2, 0);
        scene.field.PlacePlayer(PlayerWeapon::Melee, 2, 1);
        scene.field.PlacePlayer(PlayerWeapon::Projectile, 2, 2);
        scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 3);
        ASSERT_EQ(scene.PlayerUnits(), before);
        // The outcome has to be set before the claim, which is what asks for the ad.
        scene.ads.SetRewardedOutcome(c.outcome);
        NoMerge(scene.panel->ShowNewUnlockPanel(c.id));
        scene.field.Seconds(2.0);

        scene.panel->BUTTON_ClosePanel(true);
        EXPECT_TRUE(scene.PanelShown());
        scene.field.Seconds(0.9);
        // The evolved model comes up as the ad goes, so the panel never shows bare; the merge
        // waits a second more.
        bool earned = c.outcome == RewardedOutcome::Earn;
        EXPECT_FALSE(scene.MergeReleased());
        // At 0.9 seconds an earned claim has already written its key, upgraded the units, opened
        // the view and taken away the claim button. A skipped or unavailable ad changes none of
        // these and leaves the button on screen.
        EXPECT_EQ(scene.Evolved(c.id), earned);
        EXPECT_EQ(scene.ViewShown(), earned);
        EXPECT_EQ(scene.PlayerUnits(), c.unitsAfter);
        EXPECT_EQ(scene.ClaimShown(), !earned);
        float claimScale = ScaleOf(*scene.panel->ClaimButton);
        scene.field.Seconds(2.0);

        EXPECT_EQ(scene.Ads(),
                  Lines{std::string("rewarded NewUnlock_claim ") +
                        (c.outcome == RewardedOutcome::Unavailable ? "hidden" : "shown")});
        EXPECT_EQ(scene.PlayerUnits(), c.unitsAfter);
        EXPECT_EQ(scene.Evolved(c.id), earned);
        // With -1 as the default, a key that was never written can be told from one that was
        // stored as 0.
        EXPECT_EQ(
            scene.field.world.Prefs().GetInt(battle::CharacterEvolution::EvolvedKey(c.id), -1),
            earned ? 1 : -1);
        EXPECT_FALSE(scene.MergeReleased()) << "a claim ends with its view or a decline";
        EXPECT_EQ(scene.ViewShown(), earned);
        EXPECT_EQ(scene.ShownModels(), earned ? std::vector<int>{c.id} : std::vector<int>{});
        // The main camera is off only while the evolved model is on view, so a failed claim leaves
        // it on.
        EXPECT_EQ(scene.MainCameraOn(), !earned);
        // Either way the panel stays open; the button no longer pulses.
        EXPECT_TRUE(scene.PanelShown());
        EXPECT_FLOAT_EQ(ScaleOf(*scene.panel->ClaimButton), claimScale);

        if (!earned) {
            // The player may still decline, which lets the merge go on with nothing granted.
            scene.panel->BUTTON_ClosePanel(false);
            EXPECT_FALSE(scene.PanelShown());
            EXPECT_TRUE(scene.MergeReleased());
            EXPECT_FALSE(scene.Evolved(c.id));
        } else {
            // Disable is what hands the picture back to the main camera after the view; no timer
            // does it.
            scene.panel->Disable();
            EXPECT_TRUE(scene.MainCameraOn());
        }
    }
}

TEST(UI_NewUnlockTest, DeclineClosesAndReleasesWithoutEvolving) {
    UnlockScene scene;
    scene.field.PlacePlayer(PlayerWeapon::Melee, 4, 5);
    NoMerge(scene.panel->ShowNewUnlockPanel(4));
    scene.field.Seconds(2.0);
    scene.panel->BUTTON_ClosePanel(false);
    EXPECT_FALSE(scene.PanelShown());
    EXPECT_TRUE(scene.MergeReleased());
    float claimScale = ScaleOf(*scene.panel->ClaimButton);
    scene.field.Seconds(2.0);
    EXPECT_FALSE(scene.Evolved(4));
    // A decline must never ask for an ad, not even one that fails.
    EXPECT_TRUE(scene.Ads().empty());
    EXPECT_EQ(scene.PlayerUnits(), Lines{"Cell_5:4/S1"});
    EXPECT_FALSE(scene.ViewShown());
    EXPECT_TRUE(scene.MainCameraOn());
    EXPECT_FLOAT_EQ(ScaleOf(*scene.panel->ClaimButton), claimScale);
}

TEST(UI_NewUnlockTest, ClosingShowsTheSpawnButtonsOrFinishesTheTutorialsMerge) {
    struct Case {
        int32_t tutorial;
        bool claim;
        bool spawnButtons;
        Lines tutorialCalls;
    };
    // With the tutorial done, closing brings the spawn buttons; while it is still running, closing
    // reports the first merge instead and the buttons stay hidden. Claim and decline lead to the
    // same result and differ only in when it comes.
    for (const Case& c :
         {Case{1, false, true, {}}, Case{1, true, true, {}},
          Case{0, false, false, {"FirstMergeDone"}}, Case{0, true, false, {"FirstMergeDone"}}}) {
        SCOPED_TRACE(std::to_string(c.tutorial) + (c.claim ? " claim" : " decline"));
        UnlockScene scene(c.tutorial);
        NoMerge(scene.panel->ShowNewUnlockPanel(1));
        scene.field.Frames(2);
        scene.panel->BUTTON_ClosePanel(c.claim);
        if (c.claim) {
            // A claim closes with its evolved view.
            EXPECT_FALSE(scene.SpawnButtonsOn());
            EXPECT_TRUE(scene.tutorial->calls.empty());
            // Ends the video, after which 1.1 seconds get past the one-second step, so that
            // closing the view also ends the turn.
            scene.ads.Update();
            scene.field.Seconds(1.1);
            scene.panel->CloseUpgradedView();
        }
        EXPECT_EQ(scene.SpawnButtonsOn(), c.spawnButtons);
        EXPECT_EQ(scene.tutorial->calls, c.tutorialCalls);
        EXPECT_EQ(scene.Ads().size(), c.claim ? 1u : 0u);
    }
}

TEST(UI_NewUnlockTest, EvolvedModelViewSwitchesTheMainCameraUntilDisable) {
    UnlockScene scene;
    // 17 is the last of the 18 positions, so this also covers the upper end of the lists.
    NoMerge(scene.panel->ShowNewUnlockPanel(17));
    scene.field.Frames(2);
    scene.panel->BUTTON_ClosePanel(true);
    scene.field.Seconds(1.2);
    EXPECT_TRUE(scene.ViewShown());
    EXPECT_EQ(scene.ShownModels(), std::vector<int>{17});
    EXPECT_FALSE(scene.MainCameraOn());
    // The rig's own cameras are left as they were.
    EXPECT_TRUE(scene.MMCamOn());
    EXPECT_FALSE(scene.UnlockCamOn());
    // Three more seconds show that the camera does not come back by itself while the view is open.
    scene.field.Seconds(3.0);
    EXPECT_FALSE(scene.MainCameraOn());
    scene.panel->Disable();
    EXPECT_TRUE(scene.MainCameraOn());
    // Disable gives the camera back but does not close the view; CloseUpgradedView is the call the
    // other tests end a turn with.
    EXPECT_TRUE(scene.ViewShown());
}

// ---- With the merge that waits for the panel ----

// Starts the army controller's merge of the unit in `from` into the equal unit in `into`, as
// a drop does.
void Merge(UnlockScene& scene, int from, int into) {
    battle::PlayerController& pc = *scene.field.controller;
    // Picking empties the cell and hands over its unit, the state in which a drop begins.
    battle::ObjProperties* picked = scene.field.PlayerCell(from).PickObj();
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on without a merge.
    ASSERT_NE(picked, nullptr);
    // The merge waits for the panel partway through, so it has to run as a routine on the
    // controller and not as a plain call.
    pc.StartRoutine(pc.MergeObject(&scene.field.PlayerCell(into), picked));
}

TEST(UI_NewUnlockTest, DirectShowingHoldsTheMergeUntilClosedAndTheUnitFollowsTheChoice) {
    struct Case {
        const char* name;
        bool claim;
        Lines units;
    };
    for (const Case& c :
         {Case{"claimed", true, {"Cell_1:2/S2"}}, Case{"declined", false, {"Cell_1:2/S1"}}}) {
        SCOPED_TRACE(c.name);
        UnlockScene scene;
        scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 0);
        // Two melee units of level 1 merge into level 2, which is character 2. Neither has a
        // camera point, so the panel opens directly and no transition runs.
        scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 1);
        scene.field.Seconds(1.0);
        Merge(scene, 0, 1);
        scene.field.Frames(1);
        EXPECT_TRUE(scene.PanelShown());
        EXPECT_EQ(scene.panel->CurrentID(), 2);
        EXPECT_EQ(scene.field.world.Prefs().GetInt("NewPlayerID_2", -1), 1);
        // Four seconds is longer than a transition would hold the merge, so the hold here depends
        // on the player alone. Both old units are out of their cells and the new one is not placed
        // yet.
        scene.field.Seconds(4.0);
        EXPECT_FALSE(scene.AllowMerge());
        EXPECT_TRUE(scene.PlayerUnits().empty());

        scene.panel->BUTTON_ClosePanel(c.claim);
        // A claim needs time for the ad and its one-second step; a decline only needs a few frames
        // for the merge to resume.
        scene.field.Seconds(c.claim ? 1.2 : 0.1);
        if (c.claim) {
            EXPECT_FALSE(scene.AllowMerge()) << "the evolved view is still open";
            scene.panel->CloseUpgradedView();
            scene.field.Frames(1);
        }
        EXPECT_TRUE(scene.AllowMerge());
        // The merged unit is placed after the choice and comes out at the chosen stage, in the
        // cell that was dropped on.
        EXPECT_EQ(scene.PlayerUnits(), c.units);
        EXPECT_EQ(scene.Evolved(2), c.claim);
    }
}

TEST(UI_NewUnlockTest, TransitionReleasesTheMergeAfterTwoSecondsAndALaterClaimEvolvesTheUnit) {
    UnlockScene scene;
    scene.field.PlacePlayer(PlayerWeapon::Projectile, 0, 3);
    battle::ObjProperties* target = scene.field.PlacePlayer(PlayerWeapon::Projectile, 0, 4);
    SceneObject& camPoint = target->GetSceneObject().AddChild(SceneObject::Create("CamPoint"));
    camPoint.GetTransform().SetLocalPosition({0, 2, 3});
    // A camera point on the target unit is what turns the showing into a transition; the previous
    // test leaves it unset.
    target->unlockCamTransform = &camPoint.GetTransform();
    engine::Ref<SceneObject> targetObject(target->GetSceneObject());
    // Shown beforehand, so that the check right after the merge can see the merge hide them.
    scene.spawnGroup->SetActive(true);
    scene.field.Seconds(1.0);

    Merge(scene, 3, 4);
    EXPECT_FALSE(scene.SpawnButtonsOn());
    EXPECT_EQ(scene.unlockCamera->lookAt.Get(), &targetObject->GetTransform());
    // The checks sit on either side of the release at two seconds: at 1.9 the old unit still
    // exists and the cell is empty, at 2.2 it is gone and the merged unit stands in its place,
    // with the panel not open yet.
    scene.field.Seconds(1.9);
    EXPECT_TRUE(scene.PlayerUnits().empty());
    EXPECT_TRUE(targetObject);
    scene.field.Seconds(0.3);
    EXPECT_FALSE(targetObject);
    EXPECT_EQ(scene.PlayerUnits(), Lines{"Cell_4:11/S1"});
    EXPECT_FALSE(scene.PanelShown());
    // This brings the total to 6.1 seconds, past the panel's opening at 6.0.
    scene.field.Seconds(3.9);
    EXPECT_TRUE(scene.PanelShown());
    EXPECT_EQ(scene.panel->CurrentID(), 11);

    scene.field.Seconds(2.0);
    scene.panel->BUTTON_ClosePanel(true);
    EXPECT_FALSE(scene.SpawnButtonsOn());
    scene.field.Seconds(1.2);
    // The unit was placed at stage 1 long before the claim, so the claim has to upgrade it where
    // it stands. In a direct showing the choice comes before the unit does.
    EXPECT_EQ(scene.PlayerUnits(), Lines{"Cell_4:11/S2"});
    EXPECT_TRUE(scene.Evolved(11));
    EXPECT_EQ(scene.ShownModels(), std::vector<int>{11});
    scene.panel->CloseUpgradedView();
    EXPECT_TRUE(scene.SpawnButtonsOn());
}

// ---- The collection panel's part ----

TEST(UI_UpgradePanelTest, FirstPanelRegistersAndUpgradesThePlacedUnits) {
    UnlockScene scene;
    ui::UI_UpgradePanel* first = ui::UI_UpgradePanel::Instance.Get();
    ASSERT_NE(first, nullptr);
    auto second = SceneObject::Create("SecondPanel");
    auto& other = second->AddComponent<ui::UI_UpgradePanel>();
    scene.field.world.Add(std::move(second));
    // A second panel must not take over the registration while the first one lives.
    EXPECT_EQ(ui::UI_UpgradePanel::Instance.Get(), first);

    scene.field.PlacePlayer(PlayerWeapon::Projectile, 3, 0);
    scene.field.PlacePlayer(PlayerWeapon::Melee, 3, 1);
    // The unregistered panel does the upgrade, so the work does not depend on being the registered
    // instance. Character 13 is projectile level 3; melee level 3 is character 3 and must stay as
    // it is.
    other.UpdateSpawnedCharacters(13);
    scene.field.Frames(1);
    EXPECT_EQ(scene.PlayerUnits(), (Lines{"Cell_0:13/S2", "Cell_1:3/S1"}));

    scene.field.world.Destroy(&first->GetSceneObject());
    // After a frame the destroyed panel no longer counts as registered, which leaves room for the
    // next one to register.
    scene.field.Frames(1);
    EXPECT_FALSE(ui::UI_UpgradePanel::Instance);
    auto third = SceneObject::Create("ThirdPanel");
    auto& latest = third->AddComponent<ui::UI_UpgradePanel>();
    scene.field.world.Add(std::move(third));
    EXPECT_EQ(ui::UI_UpgradePanel::Instance.Get(), &latest);
}

// ---- The game's own scene ----

TEST(UI_NewUnlockTest, GameplaySceneWiresThePanelFromData) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    app::GameSession session(loaded, {"", "", 1});
    // Set before Start, so that the session begins with the tutorial already done.
    session.World().Prefs().SetInt("Tutorial", 1);
    session.Start(false);
    engine::HeadlessHost host(session.World());
    host.StepFrames(2);

    battle::PlayerController& pc = *battle::PlayerController::instance;
    ui::UI_NewUnlock* panel = engine::RefCast<ui::UI_NewUnlock>(pc.dragger->NewUnlockPanel).Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(ui::UI_UpgradePanel::Instance.Get(), nullptr);
    // Captures a new dump at each call, so every check reads the present state and not an earlier
    // snapshot.
    auto dump = [&session] { return app::StateDump::Capture(session)["newUnlock"]; };
    EXPECT_EQ(dump()["shown"], false);
    EXPECT_EQ(dump()["id"], -1);

    // Every character has both pictures and a model; the gap between the families has none.
    std::vector<int> ids;
    // The ids follow from the controller's own lists: the place in the melee list is the id, and
    // projectile ids start at 10, so the third projectile entry is 12. A character added to either
    // list without pictures or a model fails here.
    for (size_t k = 0; k < pc.ToysList_Melee.size(); ++k) {
        ids.push_back(static_cast<int>(k));
    }
    for (size_t k = 0; k < pc.ToysList_Projectile.size(); ++k) {
        ids.push_back(10 + static_cast<int>(k));
    }
    for (int id : ids) {
        SCOPED_TRACE(id);
        auto at = static_cast<size_t>(id);
        // Stops the test before the unchecked indexing of AllModels below could run past the end.
        ASSERT_LT(at, panel->AllModels.size());
        EXPECT_EQ(panel->AllStage1_Models.at(at), "char_" + std::to_string(id) + "_s1");
        EXPECT_EQ(panel->AllStage2_Models.at(at), "char_" + std::to_string(id) + "_s2");
        EXPECT_TRUE(panel->AllModels[at]);
    }
    // Position 9 lies between the families and must hold an empty picture name and no model.
    EXPECT_EQ(panel->AllStage1_Models.at(9), "");
    EXPECT_FALSE(panel->AllModels.at(9));

    NoMerge(panel->ShowNewUnlockPanel(3));
    host.StepFrames(1);
    EXPECT_EQ(dump()["shown"], true);
    EXPECT_EQ(dump()["id"], 3);
    // By 2.1 seconds the no-thanks button has finished growing, so both choices are on screen.
    host.AdvanceSeconds(2.1);
    // Pressing by name goes through the button's own wiring in the data, which the direct
    // BUTTON_ClosePanel calls of the other tests pass by.
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "ClaimButton"));
    host.AdvanceSeconds(1.3);
    EXPECT_EQ(session.World().Prefs().GetInt("Player_3_Evolved", -1), 1);
    EXPECT_TRUE(panel->HoldsMerge()) << "until the evolved view is closed";
    EXPECT_EQ(dump()["claimButton"], false);
    EXPECT_EQ(dump()["upgradedView"], true);
    EXPECT_EQ(dump()["model"], 3);
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "CloseUpgradedView"));
    // Closing the view by its button has to end the turn completely: the merge is freed, the panel
    // and the view are shut, and the main camera is back on.
    EXPECT_FALSE(panel->HoldsMerge());
    EXPECT_EQ(dump()["shown"], false);
    EXPECT_EQ(dump()["upgradedView"], false);
    EXPECT_TRUE(flow::GameManager::Instance->MainCamera->GetSceneObject().ActiveSelf());

    // A second new character in the same load: the no-thanks button declines it.
    NoMerge(panel->ShowNewUnlockPanel(12));
    host.AdvanceSeconds(2.1);
    EXPECT_EQ(dump()["noThanksButton"], true);
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "NoThanksButton"));
    EXPECT_FALSE(panel->HoldsMerge());
    EXPECT_EQ(dump()["shown"], false);
    // The key must be absent, not merely 0, as its presence alone counts as evolved in these
    // tests.
    EXPECT_FALSE(session.World().Prefs().HasKey("Player_12_Evolved"));
}

}  // namespace
