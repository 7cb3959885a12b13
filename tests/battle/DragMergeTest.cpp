/*
 * Drives the preparation phase through real pointer input: picking units up, dropping them,
 * merging equal ones and evolving placed ones. Board adds camera, touch area, highlight and unlock
 * panel to the grid fixture; a test puts units down, calls Open, then sends presses, moves and
 * releases that each take a frame. Results are read back as short strings for the cells, as saved
 * levels, and as the list of announcements. A merge into a character not reached before waits for
 * the panel, so several tests close it and step a frame before looking again. The last test runs
 * the game binary twice and compares the output.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/AdProbe.h"
#include "../support/TutorialProbe.h"
#include "GridFixture.h"
#include "battle/FixedTouchField.h"
#include "battle/PlayerController.h"
#include "engine/Camera.h"
#include "engine/CameraShake.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "ui/UI_NewUnlock.h"

namespace battletest {
namespace {

using battle::FixedTouchField;
using battle::GridBox;
using battle::PlayerController;
using Calls = std::vector<std::string>;

FixtureOptions Physical(std::map<std::string, int32_t> save, int playerCells,
                        platform::AdService& ads) {
    FixtureOptions o;
    // Only the address is kept, so the ad service must outlive whatever is built from these
    // options.
    o.ads = &ads;
    o.physics = true;
    o.resetArmy = true;
    o.playerCells = playerCells;
    o.save = std::move(save);
    return o;
}

// Where a finger goes: a player cell, an enemy cell, or off the battlefield.
struct Spot {
    enum Kind { Cell, EnemyCell, Off } kind;
    int index = 0;
};
Spot C(int i) {
    return {Spot::Cell, i};
}
Spot E(int i) {
    return {Spot::EnemyCell, i};
}
// The index is not read for this kind of spot.
const Spot OffGrid{Spot::Off, 0};

// The battlefield with the touch input as the game wires it: the main camera, the touch
// area on a canvas that pointer events reach through UiInput, the cell highlight with its two
// looks, the real new unlock panel, a buy button, and the preparation and unlock cameras.
// Units stand where each test puts them before Open.
struct Board {
    // By default the save marks the tutorial as done. A test that wants a first run passes a save
    // without that key.
    explicit Board(std::map<std::string, int32_t> save = {{"Tutorial", 1}}, int playerCells = 9)
        : f(Physical(std::move(save), playerCells, ads)),
          input(f.world.AddSubsystem<engine::UiInput>()) {
        PlayerController& c = *f.controller;

        auto cameraObject = engine::SceneObject::Create("MainCamera");
        // Pitched down by 45 degrees from a height of 14, the centre line moves 14 forward while
        // it falls 14, so it meets the ground near z = -1.
        cameraObject->GetTransform().SetLocalPosition({0, 14, -15});
        cameraObject->GetTransform().SetLocalEulerAngles({45, 0, 0});
        camera = &cameraObject->AddComponent<engine::Camera>();
        f.world.Add(std::move(cameraObject));

        auto canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto area = engine::SceneObject::Create("TouchFeild");
        area->AddComponent<engine::RectTransform>().SetStretch();
        area->AddComponent<engine::Image>().color = {0, 0, 0, 0};
        touch = &area->AddComponent<FixedTouchField>();
        help = &area->AddChild(engine::SceneObject::Create("Help"));
        touch->Help = help;
        touchArea = &canvas->AddChild(std::move(area));
        auto group = engine::SceneObject::Create("SpawnBtnGroup");
        group->AddComponent<engine::RectTransform>().SetStretch();
        auto buy = engine::SceneObject::Create("SpawnMelee_Btn");
        auto& rect = buy->AddComponent<engine::RectTransform>();
        // Anchors and pivot sit in one corner, and the size is 200 by 100, so the button covers
        // the point (50, 50) that the touch area test presses.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.sizeDelta = {200, 100};
        buy->AddComponent<engine::Image>();
        buyButton = &buy->AddComponent<engine::Button>();
        c.shop->Of(PlayerWeapon::Melee).button = &group->AddChild(std::move(buy));
        // The group joins the canvas after the touch area, which puts its button on top and lets
        // it take the press.
        canvas->AddChild(std::move(group));
        f.world.Add(std::move(canvas));

        auto highlight = engine::SceneObject::Create("PlacementGrid");
        // The order matters: the green look becomes child 0 and the red one child 1, and they are
        // fetched by index below. Both start hidden, so the highlight shows nothing until a drag
        // begins.
        for (const char* name : {"PlacementGridGreen", "PlacementGridRed"}) {
            auto look = engine::SceneObject::Create(name);
            look->AddComponent<engine::SpriteRenderer>();
            look->SetActive(false);
            highlight->AddChild(std::move(look));
        }
        engine::SceneObject& h = f.world.Add(std::move(highlight));
        c.dragger->PlacementGrid = &h.GetTransform();
        c.dragger->PlacementGridGreen = &h.Children()[0]->GetTransform();
        c.dragger->PlacementGridRed = &h.Children()[1]->GetTransform();
        // A bit mask and not a layer index: index 7, for example, would give 128. Only the grid
        // points' layer is in it, so units do not get in the way of the finger's ray.
        c.dragger->Layer = 1 << engine::PhysicsLayers::NameToLayer("GridPoint");
        c.dragger->ObjDragOffset = {0, 0.6f, 0};

        auto panelObject = engine::SceneObject::Create("UI_NewUnlock");
        panel = &panelObject->AddComponent<ui::UI_NewUnlock>();
        panel->NewUnlockPanel =
            &panelObject->AddChild(engine::SceneObject::Create("NewUnlockPanel"));
        f.world.Add(std::move(panelObject));
        c.dragger->NewUnlockPanel = panel;

        auto cams = engine::SceneObject::Create("Cameras");
        shake = &cams->AddChild(engine::SceneObject::Create("MMCam"))
                     .AddComponent<engine::CameraShake>();
        // Switched off before it enters the scene, so the main camera is the one in use until an
        // unlock moment.
        auto unlock = engine::SceneObject::Create("UnlockCam");
        unlock->SetActive(false);
        unlockCam = &cams->AddChild(std::move(unlock));
        f.world.Add(std::move(cams));

        // The dragger and the panel must share this camera and shake, since Screen aims with the
        // same camera the dragger reads the finger through.
        c.dragger->Cam = camera;
        c.preparationShake = shake;
        panel->MainCamera = camera;
        panel->MMCam = shake;
        panel->UnlockCam = unlockCam;
    }

    // The opening step, then past the units' entrance.
    void Open() { f.Seconds(0.6); }

    // Cell first, unlike PlacePlayer, which takes it last. The tests expect a non-null result
    // where the placement matters.
    ObjProperties* Put(int cell, PlayerWeapon weapon, int level) {
        return f.PlacePlayer(weapon, level, cell);
    }

    engine::Vec2 Screen(const Spot& s) {
        if (s.kind == Spot::Off) {
            return {540, 1900};  // the sky above the battlefield
        }
        GridBox& cell = s.kind == Spot::Cell ? f.PlayerCell(s.index) : f.EnemyCell(s.index);
        // Aims at the cell's centre through the real camera. The depth in z is dropped, as a
        // pointer has only two coordinates.
        engine::Vec3 p = camera->WorldToScreenPoint(cell.GetTransform().Position());
        return {p.x, p.y};
    }
    void Press(const Spot& s) {
        // Queued input takes effect during a step, so each gesture runs one frame and a test can
        // look at the result straight after the call.
        input.QueuePress(Screen(s));
        f.Frames(1);
    }
    void Move(const Spot& s) {
        input.QueueMove(Screen(s));
        f.Frames(1);
    }
    void Release() {
        // Lets go where the pointer already is, so a release never adds a slide of its own.
        input.QueueRelease(engine::Input::PointerPosition());
        f.Frames(1);
    }
    void Drag(int from, int to) {
        // Takes three frames in all: press, one jump to the target, release. Cells in between are
        // not entered.
        Press(C(from));
        Move(C(to));
        Release();
    }

    // Which look the highlight shows: "green", "red" or "none".
    std::string Look() const {
        const PlayerController& c = *f.controller;
        bool green = c.dragger->PlacementGridGreen->GetSceneObject().ActiveSelf();
        bool red = c.dragger->PlacementGridRed->GetSceneObject().ActiveSelf();
        // No expectation lists "both", so showing the two looks at once makes the comparison fail
        // instead of passing as one of them.
        return green && red ? "both" : green ? "green" : red ? "red" : "none";
    }

    // "cell:family level stage" of every occupied player cell, in grid order.
    Calls Cells() {
        Calls out;
        for (int i = 0; i < static_cast<int>(f.playerGrid->Grid.size()); ++i) {
            GridBox& cell = f.PlayerCell(i);
            if (cell.IsOqupied) {
                const ObjProperties& u = *cell.CarryObj;
                const std::string& name = u.GetSceneObject().Name();
                // A melee unit of level 2 in the second cell reads "Cell_1:M2". The stage is taken
                // from the end of the object's name, so it shows which variant was really spawned
                // and not what the flags say.
                out.push_back(cell.GetSceneObject().Name() + ":" +
                              (u._PlayerWeapon == PlayerWeapon::Melee ? "M" : "P") +
                              std::to_string(u.ObjLevel) +
                              (name.ends_with("_S2") ? " stage 2" : ""));
            }
        }
        return out;
    }
    // The saved level of every player cell, -1 for an empty one.
    std::vector<int32_t> Saved() {
        std::vector<int32_t> out;
        for (const auto& cell : f.playerGrid->Grid) {
            // The fallback of -9 differs from the -1 saved for an empty cell, so a key that was
            // never written stands out.
            out.push_back(f.world.Prefs().GetInt(cell->LevelKey(), -9));
        }
        return out;
    }
    std::vector<services::ParticleType> Effects() const {
        std::vector<services::ParticleType> out;
        for (const auto& r : f.effectRequests.Values()) {
            out.push_back(r.type);
        }
        return out;
    }
    bool PanelShown() const { return panel->NewUnlockPanel->ActiveSelf(); }

    // Must stay declared before `f`, whose options point at it. Members are built in this order
    // and destroyed in reverse, so the service exists for the grid's whole life. `input` in turn
    // is created from the world in `f`.
    testsupport::AdProbe ads;
    GridFixture f;
    engine::UiInput& input;
    engine::Camera* camera = nullptr;
    FixedTouchField* touch = nullptr;
    engine::SceneObject* touchArea = nullptr;
    engine::SceneObject* help = nullptr;
    engine::Button* buyButton = nullptr;
    ui::UI_NewUnlock* panel = nullptr;
    engine::CameraShake* shake = nullptr;
    engine::SceneObject* unlockCam = nullptr;
};

struct Unit {
    int cell;
    PlayerWeapon weapon;
    int level;
};
constexpr PlayerWeapon M = PlayerWeapon::Melee;
constexpr PlayerWeapon P = PlayerWeapon::Projectile;

// ---- The touch area ----

TEST(FixedTouchField, PressedFromAPressOnTheAreaUntilItsRelease) {
    Board b;
    b.Open();
    ASSERT_FALSE(FixedTouchField::Pressed);
    // The steps run in order on one board, and each starts from the state the previous one left.
    struct Step {
        const char* what;
        std::function<void(Board&)> act;
        bool pressed;
        bool helpShown;
    };
    // The last two steps show that switching the area off ends the press for good: switching it on
    // again with the finger still down does not resume it, and only the help returns.
    const Step steps[] = {
        {"press", [](Board& x) { x.Press(C(4)); }, true, false},
        {"slide", [](Board& x) { x.Move(OffGrid); }, true, false},
        {"release", [](Board& x) { x.Release(); }, false, true},
        // The buy button lies over the area: a press there is not the area's.
        {"press a button",
         [](Board& x) {
             x.input.QueuePress({50, 50});
             x.f.Frames(1);
         },
         false, true},
        {"release the button", [](Board& x) { x.Release(); }, false, true},
        {"press again", [](Board& x) { x.Press(C(4)); }, true, false},
        {"area switched off while pressed",
         [](Board& x) {
             x.touchArea->SetActive(false);
             x.f.Frames(1);
         },
         false, false},
        {"switched on again, still held",
         [](Board& x) {
             x.touchArea->SetActive(true);
             x.f.Frames(1);
         },
         false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(b);
        EXPECT_EQ(FixedTouchField::Pressed, s.pressed);
        EXPECT_EQ(b.help->ActiveSelf(), s.helpShown);
    }
}

// ---- Dropping ----

TEST(PlayerControllerDrop, WhereTheFingerLetsGoDecidesWhereTheUnitGoes) {
    struct Case {
        const char* name;
        std::vector<Unit> units;
        std::vector<Spot> path;  // pressed at the first spot, slid over the others, released
        Calls looks;             // the highlight after each spot
        Calls cells;             // after the release
        Calls announced;         // what the controller announced of the drop
        std::map<std::string, int32_t> save = {};
    };
    // Each row has one look per spot of its path. In the row about the enemy's cells index 4
    // exists in both grids and the player's cell 4 is occupied, so confusing the grids would show
    // red instead of no highlight. The equal unit row marks character 2 as reached, because level
    // 1 and level 1 give level 2 and a new character would stop at the panel.
    const Case cases[] = {
        {"into a free cell",
         {{0, M, 1}},
         {C(0), C(1), C(4)},
         {"green", "green", "green"},
         {"Cell_4:M1"},
         {"placed"}},
        {"back into its own cell",
         {{0, M, 1}},
         {C(0), C(1), C(0)},
         {"green", "green", "green"},
         {"Cell_0:M1"},
         {"placed"}},
        {"onto the other family",
         {{0, M, 1}, {1, P, 1}},
         {C(0), C(1)},
         {"green", "red"},
         {"Cell_0:M1", "Cell_1:P1"},
         {}},
        {"onto another level",
         {{0, M, 1}, {1, M, 2}},
         {C(0), C(1)},
         {"green", "red"},
         {"Cell_0:M1", "Cell_1:M2"},
         {}},
        {"onto an equal unit",
         {{0, M, 1}, {1, M, 1}},
         {C(0), C(1)},
         {"green", "green"},
         {"Cell_1:M2"},
         {"merge:started", "merge:no panel"},
         {{"NewPlayerID_2", 1}}},
        {"a press on an empty cell takes the first unit it slides onto",
         {{0, M, 1}},
         {C(3), C(0), C(4)},
         {"none", "green", "green"},
         {"Cell_4:M1"},
         {"placed"}},
        {"off the grid drops it into the last cell at once",
         {{0, M, 1}},
         {C(0), C(4), OffGrid},
         {"green", "green", "none"},
         {"Cell_4:M1"},
         {"placed"}},
        {"and sliding back picks it up again",
         {{0, M, 1}},
         {C(0), C(4), OffGrid, C(4), C(2)},
         {"green", "green", "none", "green", "green"},
         {"Cell_2:M1"},
         {"placed", "placed"}},
        {"the enemy's cells are off the grid",
         {{0, M, 1}, {4, M, 3}},
         {C(0), C(1), E(4)},
         {"green", "green", "none"},
         {"Cell_1:M1", "Cell_4:M3"},
         {"placed"}},
        {"released off the grid with no cell entered",
         {{0, M, 1}},
         {OffGrid},
         {"none"},
         {"Cell_0:M1"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int32_t> save = c.save;
        // Added to each row's save, so that the first run's free unit does not turn up among the
        // expected cells.
        save["Tutorial"] = 1;
        Board b(save);
        for (const Unit& u : c.units) {
            ASSERT_NE(b.Put(u.cell, u.weapon, u.level), nullptr);
        }
        b.Open();
        for (size_t i = 0; i < c.path.size(); ++i) {
            SCOPED_TRACE(i);
            // Only the first spot is a press; the others are slides with the finger held down.
            i == 0 ? b.Press(c.path[i]) : b.Move(c.path[i]);
            EXPECT_EQ(b.Look(), c.looks[i]);
        }
        b.Release();
        EXPECT_EQ(b.Look(), "none");
        EXPECT_EQ(b.Cells(), c.cells);
        EXPECT_EQ(b.f.announced, c.announced);
        EXPECT_FALSE(b.f.controller->dragger->PickedObj);
        // The army list must agree with the grid: a merge removes two units and adds one, and a
        // refused drop changes nothing.
        EXPECT_EQ(b.f.controller->PlayerObjects.size(), c.cells.size());

        // Every cell's saved value follows what stands in it.
        b.f.Seconds(0.3);
        for (size_t i = 0; i < b.f.playerGrid->Grid.size(); ++i) {
            GridBox& cell = b.f.PlayerCell(static_cast<int>(i));
            int32_t expected = cell.IsOqupied ? cell.CarryObj->ObjLevel : -1;
            EXPECT_EQ(b.Saved()[i], expected) << cell.GetSceneObject().Name();
            if (cell.IsOqupied) {
                EXPECT_LT(engine::Vec3::Distance(cell.CarryObj->GetTransform().Position(),
                                                 cell.GetTransform().Position()),
                          1e-4f)
                    << "the unit has slid onto its cell";
            }
        }
    }
}

TEST(PlayerControllerDrop, DraggedUnitFollowsTheFingerAboveTheHighlightedCell) {
    Board b;
    ObjProperties* unit = b.Put(0, M, 1);
    b.Open();
    b.Press(C(0));
    b.Move(C(5));
    EXPECT_EQ(b.f.controller->dragger->PickedObj.Get(), unit);
    // The dragger remembers the cell under the finger, which is where a drop would put the unit.
    EXPECT_EQ(b.f.controller->dragger->grid.Get(), &b.f.PlayerCell(5));
    const engine::Vec3 cell = b.f.PlayerCell(5).GetTransform().Position();
    EXPECT_EQ(b.f.controller->dragger->PlacementGrid->Position(), cell);
    const engine::Vec3 at = unit->GetTransform().Position();
    const engine::Vec3 hit = b.f.controller->dragger->hit.point;
    EXPECT_NEAR(at.x, hit.x, 1e-4f);
    // The 0.6 is the offset Board gives the dragger.
    EXPECT_NEAR(at.y, hit.y + 0.6f, 1e-4f) << "lifted by the drag offset";
    EXPECT_NEAR(at.z, hit.z, 1e-4f);
    // The press was aimed at the cell's centre, so the ray meets the grid close to it. The small
    // tolerance allows for the way through screen coordinates and back.
    EXPECT_NEAR(hit.x, cell.x, 0.05f);
    EXPECT_NEAR(hit.z, cell.z, 0.05f);
    EXPECT_FALSE(b.f.PlayerCell(0).IsOqupied) << "its cell is free while it is held";
}

TEST(PlayerControllerDrop, AnAdCountdownEndsTheDragAsAReleaseWould) {
    Board b;
    b.Put(0, M, 1);
    b.Open();
    b.Press(C(0));
    b.Move(C(7));
    // Called directly, with the pointer still down and no frame in between. The saved values
    // checked below are therefore written by the drop itself and not by a later idle frame.
    b.f.controller->DropObj();
    EXPECT_EQ(b.Cells(), Calls{"Cell_7:M1"});
    EXPECT_EQ(b.Saved()[7], 1);
    EXPECT_EQ(b.Saved()[0], -1);
}

TEST(PlayerControllerDrop, IdleFramesRewriteTheSavedGrid) {
    Board b;
    b.Put(2, P, 3);
    b.Open();
    // A tester edits the save behind the game's back; the next idle frame puts it right.
    b.f.world.Prefs().SetInt("Grid_Cell_2", 6);
    b.f.world.Prefs().SetInt("Grid_Cell_6", 4);
    b.f.Frames(1);
    // Both edits are undone: cell 2 holds a level 3 unit, so 6 becomes 3 again, and cell 6 is
    // empty, so 4 becomes -1.
    EXPECT_EQ(b.Saved(), (std::vector<int32_t>{-1, -1, 3, -1, -1, -1, -1, -1, -1}));
}

TEST(PlayerControllerDrop, NoInputOnceTheBattleHasStarted) {
    Board b;
    ObjProperties* unit = b.Put(0, M, 1);
    b.f.PlaceEnemy(M, 0, 0);
    b.Open();
    // From here the press, slide and release below must leave the grid as it is, although the unit
    // was free to move a moment ago.
    b.f.controller->StartFight();
    b.Press(C(0));
    b.Move(C(4));
    EXPECT_FALSE(b.f.controller->dragger->PickedObj);
    EXPECT_EQ(b.f.PlayerCell(0).CarryObj.Get(), unit);
    EXPECT_FALSE(b.f.PlayerCell(4).IsOqupied);
    b.Release();
    EXPECT_EQ(b.f.PlayerCell(0).CarryObj.Get(), unit);
}

// ---- Merging ----

TEST(PlayerControllerMerge, KnownCharacterMergesAtOnceWithAShake) {
    // Two melee units of level 2 give character 3, which this save already knows, so no panel
    // comes up.
    Board b({{"Tutorial", 1}, {"NewPlayerID_3", 1}});
    b.Put(4, M, 2);
    b.Put(1, M, 2);
    b.Put(7, P, 0);
    b.Open();
    // Counted beforehand, so that cues from setting up the board cannot hide or fake the one the
    // merge asks for.
    const int merges = b.f.Cues(services::SoundType::merge);
    b.Drag(4, 1);

    EXPECT_EQ(b.Cells(), (Calls{"Cell_1:M3", "Cell_7:P0"}));
    const auto& army = b.f.controller->PlayerObjects;
    // The list keeps the survivor first and appends the merged unit, which is why entry 0 is the
    // projectile unit and entry 1 the new one.
    ASSERT_EQ(army.size(), 2u) << "two units gone, one new";
    EXPECT_EQ(army[0]->GetSceneObject().Name(), "Projectile_0_S1");
    EXPECT_EQ(army[1]->UniquePlayerID, 3);
    EXPECT_EQ(army[1]->GetSceneObject().Tag(), "Player");
    EXPECT_TRUE(b.f.controller->dragger->AllowMerge);
    EXPECT_FALSE(b.f.controller->dragger->upgraded);
    EXPECT_FALSE(b.PanelShown());
    EXPECT_EQ(b.f.announced, (Calls{"merge:started", "merge:no panel"}))
        << "nothing holds the merge up";
    EXPECT_TRUE(b.shake->IsShaking());
    EXPECT_FLOAT_EQ(b.shake->Amplitude(), 2.5f);
    EXPECT_EQ(b.Effects(), (std::vector<services::ParticleType>{services::ParticleType::MergeDecal,
                                                                services::ParticleType::Merge}));
    for (const auto& fx : b.f.effectRequests.Values()) {
        // Both effects play at the target cell 1, not at cell 4 where the drag began.
        EXPECT_EQ(fx.position, b.f.PlayerCell(1).GetTransform().Position());
    }
    EXPECT_EQ(b.f.Cues(services::SoundType::merge), merges + 1);
    EXPECT_EQ(b.Saved(), (std::vector<int32_t>{-1, 3, -1, -1, -1, -1, -1, 0, -1}));

    // The merged unit pops in like any other.
    b.f.Seconds(0.55);
    EXPECT_FLOAT_EQ(army[1]->GetTransform().LocalScale().x, 1.0f);
    b.f.Seconds(0.5);
    EXPECT_FALSE(b.shake->IsShaking()) << "the merge shake lasts 0.5 s";
}

TEST(PlayerControllerMerge, NewCharacterWaitsForThePanelWithItsCellReserved) {
    // The save lacks character 2, so merging two level 1 units opens the panel. The large sum of
    // coins makes sure that a purchase refused below is not refused for want of money.
    Board b({{"Tutorial", 1}, {"Coins", 100000}});
    b.Put(1, M, 1);
    b.Put(0, M, 1);
    b.Put(4, M, 3);
    b.f.PlaceEnemy(M, 0, 4);
    b.Open();
    // The target is cell 0, so that is the cell reserved for the promised unit.
    b.Drag(1, 0);

    PlayerController& pc = *b.f.controller;
    EXPECT_TRUE(b.PanelShown()) << "no camera point: the panel opens at once";
    EXPECT_EQ(b.panel->CurrentID(), 2);
    EXPECT_FALSE(pc.dragger->AllowMerge);
    EXPECT_TRUE(pc.dragger->upgraded);
    EXPECT_TRUE(pc.dragger->UnlockPending());
    EXPECT_EQ(b.f.world.Prefs().GetInt("NewPlayerID_2", 0), 1);
    EXPECT_EQ(b.Cells(), Calls{"Cell_4:M3"}) << "both merging units are gone";
    EXPECT_EQ(pc.PlayerObjects.size(), 1u);
    // The save already holds the merged unit: a game ended now loses nothing.
    EXPECT_EQ(b.Saved(), (std::vector<int32_t>{2, -1, -1, -1, 3, -1, -1, -1, -1}));

    // While the panel is up the preparation holds still: nothing is picked up, bought or
    // started, and the idle frames keep the promised unit in the save.
    b.Press(C(4));
    // Would carry the level 3 unit onto the reserved cell, which looks empty but is spoken for.
    b.Move(C(0));
    EXPECT_EQ(b.Look(), "none");
    EXPECT_FALSE(pc.dragger->PickedObj);
    b.Release();
    const int32_t coins = core::GameData::Coins();
    // These three calls stand for the buttons a player could still reach. The cells, coins, ad
    // requests and battle state below show that each one was turned down.
    pc.SpawnMeleeToy(true);
    pc.SpawnWithVideo(false);
    pc.StartFight();
    EXPECT_EQ(b.Cells(), Calls{"Cell_4:M3"});
    EXPECT_EQ(core::GameData::Coins(), coins);
    EXPECT_TRUE(b.ads.Lines().empty()) << "no video requested";
    EXPECT_FALSE(pc.referee->IsFighiting);
    // A full second without input shows that the wait does not end on a timer.
    b.f.Seconds(1);
    EXPECT_FALSE(pc.dragger->AllowMerge) << "it waits as long as the panel is open";
    EXPECT_FALSE(b.f.PlayerCell(0).IsOqupied);
    EXPECT_EQ(b.Saved()[0], 2);

    // Remembers how many effects there were, so that only those asked for after the panel closes
    // are compared below.
    const size_t effects = b.Effects().size();
    b.panel->BUTTON_ClosePanel(false);
    EXPECT_FALSE(b.PanelShown());
    // The held merge goes on in the next frame after the panel has closed, so a step is needed
    // before the cells are read.
    b.f.Frames(1);
    EXPECT_FALSE(pc.dragger->UnlockPending());
    EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M2", "Cell_4:M3"}));
    EXPECT_FALSE(pc.dragger->upgraded);
    EXPECT_FALSE(b.shake->IsShaking()) << "the unlock moment has no shake";
    const std::vector<services::ParticleType> all = b.Effects();
    const std::vector<services::ParticleType> after(all.begin() + static_cast<long>(effects),
                                                    all.end());
    EXPECT_EQ(after, std::vector<services::ParticleType>{services::ParticleType::Merge});
    EXPECT_EQ(b.Saved()[0], 2);
    // The unit of a new character comes in slowly.
    engine::Transform& merged = b.f.PlayerCell(0).CarryObj->GetTransform();
    b.f.Seconds(0.6);
    // Checked at two times: still under a fifth of its size after 0.6 s and full size by 1.4 s. In
    // the test of a known character the unit is full size after 0.55 s.
    EXPECT_LT(merged.LocalScale().x, 0.2f);
    b.f.Seconds(0.8);
    EXPECT_FLOAT_EQ(merged.LocalScale().x, 1.0f);

    // The shop is open again.
    pc.SpawnMeleeToy(false);
    // The bought unit goes into cell 1, the first free one, as cells 0 and 4 are taken.
    EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M2", "Cell_1:M0", "Cell_4:M3"}));

    // The same character again: no panel.
    b.Put(6, M, 1);
    b.Put(7, M, 1);
    // Gives character 2 once more. The first merge has marked it as reached, so this one completes
    // without waiting.
    b.Drag(7, 6);
    EXPECT_FALSE(b.PanelShown());
    EXPECT_TRUE(pc.dragger->AllowMerge);
    EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M2", "Cell_1:M0", "Cell_4:M3", "Cell_6:M2"}));
    pc.StartFight();
    EXPECT_TRUE(pc.referee->IsFighiting) << "the battle button works again";
}

// While a new character waits for its panel no second merge starts, of a known character or
// a new one: each would otherwise let the first merge go early or take its panel.
TEST(PlayerControllerMerge, NoSecondMergeWhileANewCharacterWaits) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> save;
    };
    // Two pairs stand ready: level 1 units in cells 0 and 1 and level 0 units in cells 3 and 4.
    // The second pair gives character 1, which the first row's save knows and the second's does
    // not.
    const Case cases[] = {
        {"then a known character", {{"Tutorial", 1}, {"NewPlayerID_1", 1}}},
        {"then another new character", {{"Tutorial", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(c.save);
        b.Put(0, M, 1);
        b.Put(1, M, 1);
        b.Put(3, M, 0);
        b.Put(4, M, 0);
        b.Open();
        b.Drag(1, 0);
        ASSERT_TRUE(b.PanelShown());
        b.Drag(4, 3);
        b.f.Frames(2);
        PlayerController& pc = *b.f.controller;
        // The first pair has left the grid and its successor has not arrived, so only the
        // untouched second pair is listed.
        EXPECT_EQ(b.Cells(), (Calls{"Cell_3:M0", "Cell_4:M0"})) << "the second drag is refused";
        EXPECT_FALSE(pc.dragger->AllowMerge);
        EXPECT_EQ(b.panel->CurrentID(), 2);

        b.panel->BUTTON_ClosePanel(false);
        b.f.Frames(1);
        EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M2", "Cell_3:M0", "Cell_4:M0"}));
        EXPECT_TRUE(pc.dragger->AllowMerge);
        b.Drag(4, 3);
        // Repeats the drag refused earlier. Now it goes through, and the panel comes up only where
        // character 1 was still new.
        ASSERT_EQ(b.PanelShown(), !c.save.contains("NewPlayerID_1"));
        if (b.PanelShown()) {
            EXPECT_EQ(b.panel->CurrentID(), 1);
            b.panel->BUTTON_ClosePanel(false);
        }
        b.f.Frames(1);
        EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M2", "Cell_3:M1"}));
    }
}

TEST(PlayerControllerMerge, CameraPointHandsTheTargetUnitToTheUnlockTransition) {
    Board b;
    // The unit templates of level 1 carry the point the unlock camera looks from.
    for (const auto& entry : {b.f.controller->ToysList_Melee[1]}) {
        for (ObjProperties* model : {entry.Toy_1.Get(), entry.Toy_2.Get()}) {
            auto point = engine::SceneObject::Create("UnlockCamPoint");
            point->GetTransform().SetLocalPosition({0, 2, -3});
            model->unlockCamTransform =
                &model->GetSceneObject().AddChild(std::move(point)).GetTransform();
        }
    }
    // Placed only after the templates have their points, since a unit is a copy of its template at
    // that moment.
    ObjProperties* target = b.Put(0, M, 1);
    b.Put(1, M, 1);
    b.Open();
    // Read before the drag, because the merge takes the unit out of its cell and the panel then
    // shrinks it.
    const engine::Vec3 camPoint = target->unlockCamTransform->Position();
    engine::Ref<ObjProperties> targetRef = target;
    const double start = b.f.Now();
    b.Drag(1, 0);

    PlayerController& pc = *b.f.controller;
    EXPECT_EQ(b.f.announced, (Calls{"merge:started", "merge:transition"}))
        << "the buttons make way for the unlock moment";
    EXPECT_EQ(b.unlockCam->GetTransform().Position(), camPoint);
    ASSERT_TRUE(targetRef) << "the panel takes the unit over";
    // Without a parent the unit no longer depends on the cell it stood in, which is already free
    // for the merged one.
    EXPECT_EQ(targetRef->GetTransform().Parent(), nullptr);
    EXPECT_FALSE(b.f.PlayerCell(0).IsOqupied);
    EXPECT_FALSE(pc.dragger->AllowMerge);

    // The panel shrinks the unit away and lets the merge go on 2 s into its transition.
    b.f.Seconds(1.9 - (b.f.Now() - start));
    EXPECT_FALSE(pc.dragger->AllowMerge);
    EXPECT_TRUE(b.Cells().empty());
    b.f.Seconds(0.2);
    EXPECT_TRUE(pc.dragger->AllowMerge);
    // The old unit is destroyed by the time the merged one stands in the cell, so the two are
    // never both in play at this check.
    EXPECT_FALSE(targetRef);
    EXPECT_EQ(b.Cells(), Calls{"Cell_0:M2"});
    EXPECT_FALSE(b.PanelShown());
    b.f.Seconds(4.1);
    EXPECT_TRUE(b.PanelShown()) << "the panel follows the camera's return";
}

TEST(PlayerControllerMerge, ClaimedCharacterComesOutEvolved) {
    Board b;
    b.Put(3, P, 4);
    b.Put(5, P, 4);
    b.Open();
    b.Drag(5, 3);
    ASSERT_TRUE(b.PanelShown());
    // Projectile characters are numbered from 10, so two level 4 units give level 5 and id 15.
    EXPECT_EQ(b.panel->CurrentID(), 15);

    // Passing true asks for the evolved form, which is paid for with a video, where the other
    // tests pass false to close without it.
    b.panel->BUTTON_ClosePanel(true);
    b.ads.Update();  // the video is watched to the end
    // This board has no evolved view to close, so the claim's turn ends with the reward.
    b.f.Seconds(1.1);
    EXPECT_EQ(b.f.world.Prefs().GetInt("Player_15_Evolved", 0), 1);
    // The held merge picks its variant only after the flag has been set, so the unit comes out at
    // stage 2 straight away.
    EXPECT_EQ(b.Cells(), Calls{"Cell_3:P5 stage 2"});
}

TEST(PlayerControllerMerge, HighestLevelMergesIntoTheHighestLevel) {
    // Levels count from 0, so the highest is one below their number. The expected cells spell it
    // out as 7.
    const int top = GridFixture::Levels - 1;
    struct Case {
        const char* name;
        PlayerWeapon weapon;
        std::map<std::string, int32_t> save;
        int panelId;  // -1: no panel
        const char* cell;
    };
    // There is no level 8, so the merged unit stays at level 7 and the panel logic is asked about
    // that same character. An evolved flag alone is enough to keep the panel away, even with no
    // reached flag in the save.
    const Case cases[] = {
        {"melee, never reached", M, {}, top, "Cell_2:M7"},
        {"melee, evolved", M, {{"Player_7_Evolved", 1}}, -1, "Cell_2:M7 stage 2"},
        {"projectile, reached", P, {{"NewPlayerID_17", 1}}, -1, "Cell_2:P7"},
        {"projectile, never reached", P, {}, 10 + top, "Cell_2:P7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, int32_t> save = c.save;
        save["Tutorial"] = 1;
        Board b(save);
        b.Put(2, c.weapon, top);
        b.Put(8, c.weapon, top);
        b.Open();
        b.Drag(8, 2);
        EXPECT_EQ(b.PanelShown(), c.panelId >= 0);
        if (c.panelId >= 0) {
            EXPECT_EQ(b.panel->CurrentID(), c.panelId);
            b.panel->BUTTON_ClosePanel(false);
            b.f.Frames(1);
        }
        EXPECT_EQ(b.Cells(), Calls{c.cell});
        // The id follows family and level here too: 7 for melee, 17 for projectile.
        EXPECT_EQ(b.f.PlayerCell(2).CarryObj->UniquePlayerID, c.weapon == M ? top : 10 + top);
    }
}

// The first run's merge, as the tutorial follows it: the free unit, the tutorial's purchase,
// then the merge's steps. A new character's merge waits for the panel, whose closing (not the
// merge) ends the tutorial's step.
TEST(PlayerControllerMerge, FirstRunMergeAnnouncesItsSteps) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> save;
        bool panel;
        Calls announced;  // after the merge, before any panel is closed
    };
    // The free and the paid purchase come first because the announcements are collected from the
    // opening on. With a new character the list ends at the start of the merge, as "merge:no
    // panel" is not announced then.
    const Case cases[] = {
        {"character already reached",
         {{"NewPlayerID_1", 1}},
         false,
         {"bought:melee free", "bought:melee paid", "merge:started", "merge:no panel"}},
        {"new character", {}, true, {"bought:melee free", "bought:melee paid", "merge:started"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b(c.save);  // a fresh install: the tutorial runs
        b.Open();
        ASSERT_EQ(b.Cells(), Calls{"Cell_0:M0"}) << "the free unit of the first run";
        b.f.controller->SpawnMeleeToy(true);
        // Lets the bought unit finish its entrance in cell 1 before it is dragged.
        b.f.Seconds(0.6);
        b.Drag(1, 0);
        EXPECT_EQ(b.f.announced, c.announced);
        EXPECT_EQ(b.PanelShown(), c.panel);
        if (c.panel) {
            b.panel->BUTTON_ClosePanel(false);
            EXPECT_EQ(b.f.announced, c.announced) << "the panel, not the merge, says it closed";
        }
        b.f.Frames(1);
        EXPECT_EQ(b.Cells(), Calls{"Cell_0:M1"});
    }
}

TEST(PlayerControllerMerge, MergeOnAFullGridUnlocksTheBuyButtons) {
    // Three cells and three units leave no room to buy. Character 1 is marked as reached, so the
    // merge completes at once and frees a cell within the drag.
    Board b({{"Tutorial", 1}, {"NewPlayerID_1", 1}}, 3);
    b.Put(0, M, 0);
    b.Put(1, M, 0);
    b.Put(2, P, 0);
    b.Open();
    // Checked before the merge as well, so the later check proves a change and not just a button
    // that was usable all along.
    EXPECT_FALSE(b.buyButton->interactable);
    b.Drag(1, 0);
    EXPECT_EQ(b.Cells(), (Calls{"Cell_0:M1", "Cell_2:P0"}));
    EXPECT_TRUE(b.buyButton->interactable);
}

// ---- Evolving placed units ----

TEST(PlayerControllerUpgrade, OnlyUnitsOfTheCharacterBecomeStageTwoInTheirCells) {
    struct Case {
        int item;
        Calls cells;
    };
    // Item 12 is the projectile character of level 2, item 2 the melee one of the same level, so
    // an upgrade that looked at the level alone would change too many units. Item 5 matches no
    // unit here and must change nothing.
    const Case cases[] = {
        {12, {"Cell_0:P2 stage 2", "Cell_1:M2", "Cell_3:P2 stage 2", "Cell_4:P3"}},
        {2, {"Cell_0:P2", "Cell_1:M2 stage 2", "Cell_3:P2", "Cell_4:P3"}},
        {5, {"Cell_0:P2", "Cell_1:M2", "Cell_3:P2", "Cell_4:P3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Board b;
        b.Put(0, P, 2);
        b.Put(1, M, 2);
        b.Put(3, P, 2);
        b.Put(4, P, 3);
        ObjProperties* enemy = b.f.PlaceEnemy(P, 2, 0);
        b.Open();
        // A copy of the list and not a reference, since the upgrade replaces entries in place.
        const auto before = b.f.controller->PlayerObjects;
        // A value the game would not save. No frame runs before the cells are read back, so an
        // idle frame cannot correct it, and a changed value can only come from UpgradePlayers.
        b.f.world.Prefs().SetInt("Grid_Cell_0", -5);
        b.f.world.Prefs().SetInt("Grid_Cell_3", -5);

        b.f.controller->UpgradePlayers(c.item);
        EXPECT_EQ(b.Cells(), c.cells);
        const auto& army = b.f.controller->PlayerObjects;
        ASSERT_EQ(army.size(), before.size());
        // The cells in the order the units were put down, which is also the order of the army
        // list.
        const int cellOf[] = {0, 1, 3, 4};
        for (size_t i = 0; i < army.size(); ++i) {
            // Each replacement takes the list position and the cell of the unit it replaces.
            GridBox& cell = b.f.PlayerCell(cellOf[i]);
            EXPECT_EQ(army[i]->ParentGridBox.Get(), &cell);
            EXPECT_EQ(army[i].Get(), cell.CarryObj.Get());
            EXPECT_EQ(army[i]->GetSceneObject().Tag(), "Player");
            EXPECT_EQ(army[i]->_PlayerType, PlayerType::Player);
            // Checks both directions at once: a unit of the character must have been replaced, and
            // any other must still be the same object.
            EXPECT_EQ(army[i].Get() != before[i].Get(), army[i]->UniquePlayerID == c.item);
        }
        EXPECT_EQ(b.Saved()[0], c.item == 12 ? 2 : -5) << "an evolved cell is saved";
        EXPECT_EQ(b.Saved()[3], c.item == 12 ? 2 : -5);
        EXPECT_EQ(b.f.EnemyCell(0).CarryObj.Get(), enemy) << "the enemy army is untouched";
        // Looks again after the entrance time, so that a replacement undone or doubled by later
        // frames would show.
        b.f.Seconds(0.6);
        EXPECT_EQ(b.Cells(), c.cells);
    }
}

// ---- The first level, played by the program ----

struct ScriptRun {
    // Stays -1 if the program could not be started, and is set to -1 if it ended on a signal
    // instead of exiting.
    int rc = -1;
    std::string out;
};

// One run of `toyfront script` on a fresh save of its own.
ScriptRun PlayScript(const std::string& script, int run) {
    namespace fs = std::filesystem;
    // Process id and run number keep parallel test processes and the two runs of one test in
    // separate folders.
    fs::path dir =
        fs::temp_directory_path() /
        ("toyfront_first_level_" + std::to_string(::getpid()) + "_" + std::to_string(run));
    // A folder left over from an aborted process with the same id would otherwise hand its save to
    // this run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The single quotes keep a path with spaces in one argument. Error output goes into the same
    // pipe, so a failed run shows its messages in the test report.
    std::string command = "'" TOYFRONT_BINARY "' script '" + script + "' --prefs '" +
                          (dir / "prefs.db").string() + "' 2>&1";
    ScriptRun r;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // A read of zero bytes marks the end of the output. Shorter reads are normal, so only the
        // `n` bytes received are appended.
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
            r.out.append(buffer, n);
        }
        int status = ::pclose(pipe);
        // pclose gives a wait status and not the exit code, which has to be taken out of it and is
        // only there after a normal exit.
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::remove_all(dir);
    return r;
}

TEST(FirstLevelScript, SameScriptAndSeedGiveTheSameDumps) {
    const std::string script = TOYFRONT_SOURCE_DIR "/tests/scenarios/first_level.script";
    const ScriptRun first = PlayScript(script, 1);
    const ScriptRun second = PlayScript(script, 2);
    ASSERT_EQ(first.rc, 0) << first.out;
    // Makes sure the level was really played to its end. Without this check two runs that stopped
    // early in the same way would count as equal.
    EXPECT_NE(first.out.find("\"LevelCompleteScreen\""), std::string::npos) << first.out;
    // Both runs begin with an empty save, so a difference would come from the play itself, such as
    // a random draw that does not follow the seed or a time taken from the real clock.
    EXPECT_EQ(first.out, second.out);
}

}  // namespace
}  // namespace battletest
