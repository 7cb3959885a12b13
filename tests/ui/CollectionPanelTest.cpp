/*
 * Drives the collection panel from opening to closing: the state each card takes from the saved
 * flags, what its buttons change, and how long its animations last. CollectionScene builds a small
 * panel over a battlefield, and its helpers boil the outcome down to short strings, so a test
 * reads as a save, some presses and the expected text. The interleaving check needs no scene, the
 * character display runs in a bare world, and the last test plays the shipped content through a
 * game session. Frames and seconds are stepped by hand, so checks right after a press see the
 * state before the animations move.
 */
#include "ui/UI_UpgradePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "../battle/GridFixture.h"
#include "../support/AdProbe.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "app/ServicePump.h"
#include "app/StateDump.h"
#include "content/GameContent.h"
#include "engine/HeadlessHost.h"
#include "engine/Random.h"
#include "engine/Screen.h"
#include "engine/ui/ButtonPresser.h"
#include "ui/CharactersDisplay.h"
#include "ui/UI_ItemManager.h"

namespace {

using battle::PlayerWeapon;
using engine::SceneObject;
using ui::UI_UpgradePanel;
using Lines = std::vector<std::string>;

// The two ways to open the panel: one page per family, or a single list holding both families.
enum class View { Tabbed, Combined };

// The collection panel built in code over a battlefield: three characters per family, a card
// template whose states are plain objects, one model per character and a scripted ad service.
class CollectionScene {
public:
    // The order matters: the ad service goes in once the battlefield exists, and the template
    // comes before the panel, which takes its ItemTemplate from it. The closing frame gives the
    // panel the chance to hide itself, so tests start from a closed collection.
    explicit CollectionScene(std::map<std::string, int32_t> save = {})
        : field(Options(std::move(save))) {
        ads.InstallNow();
        field.world.AddSubsystem<app::ServicePump>();
        BuildTemplate();
        BuildPanel();
        field.Frames(1);
    }

    // The view opened first also decides where the cards live: ShowPopup puts them under the two
    // family contents, ShowCollectionPanel under Content_All.
    void Open(View view) {
        view == View::Tabbed ? panel->ShowPopup() : panel->ShowCollectionPanel();
    }

    // Each family's cards as one letter per card: U(nlocked), L(ocked), A(ctive).
    static std::string States(const std::vector<engine::Ref<ui::UI_ItemManager>>& cards) {
        // Letters follow the order of the list, so "AUL" for the melee family means character 0 is
        // Active, 1 Unlocked and 2 Locked.
        std::string out;
        for (const auto& c : cards) {
            out += c->CurrentValue == ui::ItemValue::Unlocked ? 'U'
                   : c->CurrentValue == ui::ItemValue::Locked ? 'L'
                                                              : 'A';
        }
        return out;
    }
    std::string Melee() const { return States(panel->PlacedMelee); }
    std::string Projectile() const { return States(panel->PlacedProjectile); }

    // Looks through both families, so a test need not know which one an id belongs to. The panel
    // must have been opened once before, because the cards are made on the first opening; an id
    // without a card throws, as there is nothing to return a reference to.
    ui::UI_ItemManager& Card(int id) const {
        for (const auto* list : {&panel->PlacedMelee, &panel->PlacedProjectile}) {
            for (const auto& c : *list) {
                if (c->ID == id) {
                    return *c;
                }
            }
        }
        throw std::runtime_error("no card for " + std::to_string(id));
    }

    // The evolve button of a card, pressed and its ad closed.
    void Evolve(int id) {
        // A failed ASSERT leaves just this helper, not the test that called it, so the test's own
        // checks still run afterwards.
        ASSERT_TRUE(Card(id).Btn->Click());
        field.Frames(1);
    }

    // Returns indices into AllModels, which are character ids here because BuildPanel leaves the
    // slots of unused ids null; those slots are skipped.
    std::vector<int> ShownModels() const {
        std::vector<int> out;
        for (size_t i = 0; i < panel->AllModels.size(); ++i) {
            if (panel->AllModels[i] && panel->AllModels[i]->ActiveSelf()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }

    // One "cell:id/stage" entry per carried unit, in grid order with empty cells left out. An
    // evolved character 1 in the first cell gives "Cell_0:1/S2".
    Lines PlayerUnits() const {
        Lines out;
        for (const auto& ref : field.playerGrid->Grid) {
            // A cell counts only if it is marked as taken and its unit still exists; either
            // condition alone is not enough.
            const battle::ObjProperties* u = ref->IsOqupied ? ref->CarryObj.Get() : nullptr;
            if (u) {
                const std::string& n = u->GetSceneObject().Name();
                // The stage is read from the end of the object's name. The length test comes first
                // because size() - 3 would wrap around for a shorter name and compare would throw.
                bool evolved = n.size() > 3 && n.compare(n.size() - 3, 3, "_S2") == 0;
                out.push_back(ref->GetSceneObject().Name() + ":" +
                              std::to_string(u->UniquePlayerID) + (evolved ? "/S2" : "/S1"));
            }
        }
        return out;
    }

    // An unset reference counts as not shown.
    bool Shown(const engine::Ref<SceneObject>& o) const { return o && o->ActiveSelf(); }
    // Unlike Shown, this needs a reference that is set.
    float LocalX(const engine::Ref<SceneObject>& o) const {
        return o->GetTransform().LocalPosition().x;
    }

    // First, so that the ad service outlives the world that uses it; installed once the
    // battlefield is built.
    testsupport::AdProbe ads{testsupport::AdProbe::Install::Later};
    battletest::GridFixture field;
    // Points into the world owned by field, so it must not be used once field is gone.
    UI_UpgradePanel* panel = nullptr;
    // Owned by the scene and never added to the world, so the template itself is not among the
    // cards counted under the contents. It has to live as long as the panel may still copy it.
    std::unique_ptr<SceneObject> cardTemplate;

private:
    // Static because it runs in the initializer list, before the members exist.
    static battletest::FixtureOptions Options(std::map<std::string, int32_t> save) {
        battletest::FixtureOptions o;
        o.save = std::move(save);
        // emplace adds the flag only where the save has none, so a test can still pass its own
        // "Tutorial" value.
        o.save.emplace("Tutorial", 1);
        return o;
    }

    void BuildTemplate() {
        cardTemplate = SceneObject::Create("Card");
        auto& card = cardTemplate->AddComponent<ui::UI_ItemManager>();
        card.Unlocked = &cardTemplate->AddChild(SceneObject::Create("Unlocked"));
        card.Locked = &cardTemplate->AddChild(SceneObject::Create("Locked"));
        card.Active = &cardTemplate->AddChild(SceneObject::Create("Active"));
        // The button sits on the Active child, not on the card's root object.
        card.Btn = &card.Active->AddComponent<engine::Button>();
    }

    // Builds three separate trees: the canvas with the window, the view for evolved models, and an
    // object that carries the panel component. Since the component is outside the canvas, hiding
    // UpgradePanel does not switch off the object it runs on. The raw references taken here stay
    // good after the trees are moved into the world, because moving an owning pointer leaves the
    // object where it is.
    void BuildPanel() {
        auto canvas = SceneObject::Create("CollectionCanvas");
        SceneObject& root = canvas->AddChild(SceneObject::Create("UpgradePanel"));
        SceneObject& popup = root.AddChild(SceneObject::Create("Popup"));
        SceneObject& display = popup.AddChild(SceneObject::Create("Display"));
        SceneObject& knob = popup.AddChild(SceneObject::Create("Knob"));
        SceneObject& left = popup.AddChild(SceneObject::Create("LeftArrow"));
        SceneObject& right = popup.AddChild(SceneObject::Create("RightArrow"));
        SceneObject& all = popup.AddChild(SceneObject::Create("AllCollection"));
        SceneObject& melee = popup.AddChild(SceneObject::Create("MeleeCollection"));
        SceneObject& projectile = popup.AddChild(SceneObject::Create("ProjectileCollection"));
        SceneObject& unlockAll = popup.AddChild(SceneObject::Create("UnlockAll"));
        all.SetActive(false);
        auto view = SceneObject::Create("EvolvedView");
        std::vector<engine::Ref<SceneObject>> models;
        // Thirteen slots, because the highest id is 12 and a model is found by its character's id.
        // Slots 3 to 9 belong to no character and stay null.
        for (int i = 0; i < 13; ++i) {
            bool character = i < 3 || i >= 10;
            models.emplace_back(
                character ? &view->AddChild(SceneObject::Create("Model_" + std::to_string(i)))
                          : nullptr);
        }

        auto holder = SceneObject::Create("UI_UpgradePanel");
        auto& p = holder->AddComponent<UI_UpgradePanel>();
        p.displayCharacters = &display;
        p.UpgradePanel = &root;
        p.Popup = &popup.GetTransform();
        p.UnlockAllBtn = &unlockAll.GetTransform();
        p.Content_All = &all.AddChild(SceneObject::Create("Content_All")).GetTransform();
        p.Content_Melee = &melee.AddChild(SceneObject::Create("Content_Melee")).GetTransform();
        p.Content_Projectile =
            &projectile.AddChild(SceneObject::Create("Content_Projectile")).GetTransform();
        p.AllCollection = &all;
        p.MeleeCollection = &melee;
        p.ProjectileCollection = &projectile;
        // The values grow with k so that a card filled from the wrong record shows up. For k = 1
        // the records are m1 with health 200, damage 20, id 1, and p1 with health 160, damage 24,
        // id 11.
        for (int k = 0; k < 3; ++k) {
            p.AllMelee.push_back({"m" + std::to_string(k), 100 * (k + 1), 10 * (k + 1), k});
            p.AllProjectile.push_back(
                {"p" + std::to_string(k), 80 * (k + 1), 12 * (k + 1), 10 + k});
        }
        // Called after the loop, when both family lists hold their three records.
        p.PopulateCollectionData();
        p.ItemTemplate = cardTemplate->GetComponent<ui::UI_ItemManager>();
        p.AllModels = models;
        // Has to be read before view is moved into the world below, which leaves the pointer
        // empty.
        p.NewUnlockedPanel = view.get();
        p.Handle = &knob.GetTransform();
        p.LeftArrow = &left;
        p.RightArrow = &right;

        // Everything starts shown: the panel must hide itself before its first frame.
        field.world.Add(std::move(canvas));
        field.world.Add(std::move(view));
        panel = field.world.Add(std::move(holder)).GetComponent<UI_UpgradePanel>();
    }
};

// ---- Card states ----

TEST(CollectionPanelTest, CardStatesFollowTheEvolutionAndReachedFlagsInBothViews) {
    struct Case {
        const char* name;
        std::map<std::string, int32_t> save;
        const char* melee;
        const char* projectile;
    };
    // An evolved flag makes a card Unlocked, whether or not the character was reached. Otherwise a
    // reached flag makes it Active, and so does being first in the family; the rest are Locked.
    // With flags for 1 and 12, melee reads A for 0, A for 1 and L for 2, while projectile reads A
    // for 10, L for 11 and A for 12.
    const Case cases[] = {
        {"fresh install", {}, "ALL", "ALL"},
        // What the first merge to a character stores.
        {"first merge to 1 and 12", {{"NewPlayerID_1", 1}, {"NewPlayerID_12", 1}}, "AAL", "ALA"},
        {"evolved and reached", {{"NewPlayerID_1", 1}, {"Player_1_Evolved", 1}}, "AUL", "ALL"},
        {"evolved without being reached", {{"Player_2_Evolved", 1}}, "ALU", "ALL"},
        {"first characters evolved",
         {{"Player_0_Evolved", 1}, {"Player_10_Evolved", 1}},
         "ULL",
         "ULL"},
        // Only the flag's presence counts.
        {"flags of any value", {{"Player_0_Evolved", 0}, {"NewPlayerID_11", 0}}, "ULL", "AAL"},
    };
    for (const Case& c : cases) {
        for (View view : {View::Tabbed, View::Combined}) {
            SCOPED_TRACE(std::string(c.name) + (view == View::Tabbed ? " tabbed" : " combined"));
            // A new scene for each view, so cards and flags from one pass cannot colour the next.
            CollectionScene scene(c.save);
            EXPECT_FALSE(scene.Shown(scene.panel->UpgradePanel));
            scene.Open(view);
            EXPECT_TRUE(scene.Shown(scene.panel->UpgradePanel));
            EXPECT_EQ(scene.Melee(), c.melee);
            EXPECT_EQ(scene.Projectile(), c.projectile);
            // Only an Active card's button can be pressed.
            for (const auto* list : {&scene.panel->PlacedMelee, &scene.panel->PlacedProjectile}) {
                for (const auto& card : *list) {
                    EXPECT_EQ(card->Btn->interactable, card->CurrentValue == ui::ItemValue::Active);
                }
            }
        }
    }
}

TEST(CollectionPanelTest, StatesAreWorkedOutAgainOnEveryOpening) {
    CollectionScene scene;
    scene.panel->ShowPopup();
    EXPECT_EQ(scene.Melee(), "ALL");
    // The flags are written straight to the save while the cards already exist, so the new letters
    // can only come from the second opening. Character 2 becomes Active through its reached flag,
    // and 10 goes from Active to Unlocked.
    scene.field.world.Prefs().SetInt("NewPlayerID_2", 1);
    scene.field.world.Prefs().SetInt("Player_10_Evolved", 1);
    scene.panel->ShowPopup();
    EXPECT_EQ(scene.Melee(), "ALA");
    EXPECT_EQ(scene.Projectile(), "ULL");
}

TEST(CollectionPanelTest, CardsAreCreatedOnceByWhicheverViewOpensFirst) {
    struct Case {
        const char* name;
        std::vector<View> openings;
        int all, melee, projectile;
    };
    // The numbers are children under Content_All, Content_Melee and Content_Projectile. The first
    // opening makes six cards in one place or three in each of two; later openings reuse them,
    // even in the other view, so a total other than six means that cards were made twice or lost.
    const Case cases[] = {
        {"tabbed thrice", {View::Tabbed, View::Tabbed, View::Tabbed}, 0, 3, 3},
        {"tabbed then combined", {View::Tabbed, View::Combined}, 0, 3, 3},
        {"combined then tabbed", {View::Combined, View::Combined, View::Tabbed}, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectionScene scene;
        for (View v : c.openings) {
            scene.Open(v);
            scene.field.Frames(1);
            scene.panel->ResetPanel();
        }
        EXPECT_EQ(scene.panel->Content_All->ChildCount(), c.all);
        EXPECT_EQ(scene.panel->Content_Melee->ChildCount(), c.melee);
        EXPECT_EQ(scene.panel->Content_Projectile->ChildCount(), c.projectile);
        // The family lists hold three cards each even when the cards themselves sit together under
        // Content_All.
        EXPECT_EQ(scene.panel->PlacedMelee.size(), 3u);
        EXPECT_EQ(scene.panel->PlacedProjectile.size(), 3u);
        EXPECT_TRUE(scene.panel->IsSetup);
    }
}

TEST(CollectionPanelTest, CardsAreFilledFromTheirRecordsInDisplayOrder) {
    CollectionScene scene;
    scene.panel->ShowCollectionPanel();
    // The combined list alternates the families and sorts each card into its family.
    std::vector<int> melee, projectile;
    for (const auto& c : scene.panel->PlacedMelee) {
        melee.push_back(c->ID);
    }
    for (const auto& c : scene.panel->PlacedProjectile) {
        projectile.push_back(c->ID);
    }
    EXPECT_EQ(melee, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(projectile, (std::vector<int>{10, 11, 12}));
    // Built from k = 1 in BuildPanel: icon p1, health 80 * 2 = 160, damage 12 * 2 = 24, id 10 + 1
    // = 11.
    const ui::UI_ItemManager& card = scene.Card(11);
    EXPECT_EQ(card.ItemIcon, "p1");
    EXPECT_EQ(card.ItemHealth, 160);
    EXPECT_EQ(card.ItemDamage, 24);
    EXPECT_EQ(card.GetTransform().LocalScale(), engine::Vec3::One());
    // The combined view was the first to open, so even a projectile card hangs under the shared
    // content.
    EXPECT_EQ(card.GetTransform().Parent(), scene.panel->Content_All.Get());
}

TEST(CollectionPanelTest, PopulateInterleavesTheFamilies) {
    // The last number of a record is its id, which is what the lists are compared by.
    std::vector<ui::ItemData> melee = {{"a", 1, 1, 0}, {"b", 2, 2, 1}};
    std::vector<ui::ItemData> projectile = {{"x", 3, 3, 10}, {"y", 4, 4, 11}};
    auto ids = [](const std::vector<ui::ItemData>& list) {
        std::vector<int> out;
        for (const auto& d : list) {
            out.push_back(d.ID);
        }
        return out;
    };
    EXPECT_EQ(ids(UI_UpgradePanel::Interleave(melee, projectile)),
              (std::vector<int>{0, 10, 1, 11}));
    // Unequal lists keep every record, the longer one's rest at the end.
    projectile.push_back({"z", 5, 5, 12});
    EXPECT_EQ(ids(UI_UpgradePanel::Interleave(melee, projectile)),
              (std::vector<int>{0, 10, 1, 11, 12}));
    EXPECT_TRUE(UI_UpgradePanel::Interleave({}, {}).empty());
}

// ---- Evolving from a card ----

TEST(CollectionPanelTest, MeleeEvolutionReplacesPlacedUnitsAndProjectileEvolutionDoesNot) {
    struct Case {
        const char* name;
        View view;
        int id;
        Lines units;
        bool displayShown;
    };
    // Evolving melee character 1 swaps both of its units for the second stage and leaves 11 alone.
    // Evolving 11 stores the flag and unlocks the card, but its unit in Cell_1 stays at S1. The
    // last column tells the views apart: the character display is shown in the tabbed one and not
    // in the combined one.
    const Case cases[] = {
        {"melee page", View::Tabbed, 1, {"Cell_0:1/S2", "Cell_1:11/S1", "Cell_2:1/S2"}, true},
        {"projectile page", View::Tabbed, 11, {"Cell_0:1/S1", "Cell_1:11/S1", "Cell_2:1/S1"}, true},
        {"combined melee",
         View::Combined,
         1,
         {"Cell_0:1/S2", "Cell_1:11/S1", "Cell_2:1/S2"},
         false},
        {"combined projectile",
         View::Combined,
         11,
         {"Cell_0:1/S1", "Cell_1:11/S1", "Cell_2:1/S1"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither character is first in its family, so both need a reached flag for their cards to
        // be Active and their buttons to work.
        CollectionScene scene({{"NewPlayerID_1", 1}, {"NewPlayerID_11", 1}});
        // The second argument is the character's place in its family and the third is the cell, so
        // projectile 1 in cell 1 is reported as "Cell_1:11".
        scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 0);
        scene.field.PlacePlayer(PlayerWeapon::Projectile, 1, 1);
        scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 2);
        scene.Open(c.view);
        scene.field.Frames(1);
        ASSERT_EQ(scene.Card(c.id).CurrentValue, ui::ItemValue::Active);

        scene.Evolve(c.id);
        scene.field.Frames(1);
        EXPECT_EQ(scene.field.world.Prefs().GetInt(battle::CharacterEvolution::EvolvedKey(c.id)),
                  1);
        EXPECT_EQ(scene.PlayerUnits(), c.units);
        EXPECT_EQ(scene.Card(c.id).CurrentValue, ui::ItemValue::Unlocked);
        // Both lists were refreshed: the first cards stay Active.
        EXPECT_EQ(scene.Card(0).CurrentValue, ui::ItemValue::Active);
        EXPECT_EQ(scene.Card(10).CurrentValue, ui::ItemValue::Active);
        EXPECT_TRUE(scene.Shown(scene.panel->NewUnlockedPanel));
        // Exactly one model is visible, the one of the character just evolved.
        EXPECT_EQ(scene.ShownModels(), (std::vector<int>{c.id}));
        EXPECT_EQ(scene.Shown(scene.panel->displayCharacters), c.displayShown);
        EXPECT_EQ(scene.ads.Requests().back().placement, "Store_Upgrade");
    }
}

TEST(CollectionPanelTest, AnEvolveWithoutRewardChangesNothing) {
    CollectionScene scene({{"NewPlayerID_1", 1}});
    scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 0);
    // Must be set before the press, since the button asks for the ad.
    scene.ads.SetRewardedOutcome(platform::RewardedOutcome::Skip);
    scene.panel->ShowPopup();
    scene.Evolve(1);
    // Extra frames, so that a late reward would still be caught by the checks below.
    scene.field.Frames(2);
    EXPECT_FALSE(scene.field.world.Prefs().HasKey("Player_1_Evolved"));
    EXPECT_EQ(scene.Melee(), "AAL");
    EXPECT_EQ(scene.PlayerUnits(), (Lines{"Cell_0:1/S1"}));
    EXPECT_FALSE(scene.Shown(scene.panel->NewUnlockedPanel));
}

// ---- Unlock all ----

TEST(CollectionPanelTest, UnlockAllEvolvesEveryCharacterOnceAndUpgradesPlacedUnits) {
    CollectionScene scene({{"NewPlayerID_1", 1}});
    scene.field.PlacePlayer(PlayerWeapon::Melee, 1, 0);
    // Projectile 0 is character 10. It has a unit on the field so that the result can be compared
    // with a single projectile evolution, which leaves units as they are.
    scene.field.PlacePlayer(PlayerWeapon::Projectile, 0, 1);
    scene.panel->ShowPopup();
    engine::Transform& button = *scene.panel->UnlockAllBtn;
    EXPECT_TRUE(button.GetSceneObject().ActiveSelf());
    // The button is active from the start but has no size. It is still at zero after 0.9 s, so its
    // growth is delayed, and it is close to full size at 0.9 + 0.65 = 1.55 s.
    EXPECT_EQ(button.LocalScale().x, 0.0f);
    scene.field.Seconds(0.9);
    EXPECT_EQ(button.LocalScale().x, 0.0f);
    scene.field.Seconds(0.65);
    EXPECT_NEAR(button.LocalScale().x, 1.0f, 0.05f);
    // Then it pulses up to 1.1 and back.
    scene.field.Seconds(1.0);
    // One second takes it from about 1 to about 1.1, and the next second takes it back.
    EXPECT_NEAR(button.LocalScale().x, 1.1f, 0.03f);
    scene.field.Seconds(1.0);
    EXPECT_NEAR(button.LocalScale().x, 1.0f, 0.03f);

    scene.panel->UnlockAll();
    EXPECT_FALSE(button.GetSceneObject().ActiveSelf());
    EXPECT_EQ(scene.Melee(), "UUU");
    EXPECT_EQ(scene.Projectile(), "UUU");
    // The default of -1 keeps a missing key apart from a stored value.
    EXPECT_EQ(scene.field.world.Prefs().GetInt("BuyAll", -1), 1);
    for (int id : {0, 1, 2, 10, 11, 12}) {
        EXPECT_EQ(scene.field.world.Prefs().GetInt(battle::CharacterEvolution::EvolvedKey(id)), 1);
    }
    scene.field.Frames(2);
    // Here the projectile unit moves to the second stage too, unlike after evolving it from its
    // own card.
    EXPECT_EQ(scene.PlayerUnits(), (Lines{"Cell_0:1/S2", "Cell_1:10/S2"}));
    EXPECT_FALSE(scene.Shown(scene.panel->NewUnlockedPanel));

    // Never shown again once everything is bought.
    scene.panel->ResetPanel();
    scene.panel->ShowPopup();
    // Longer than the 1.55 s the button needed to appear above, so a delayed return would be seen.
    scene.field.Seconds(2);
    EXPECT_FALSE(button.GetSceneObject().ActiveSelf());
}

TEST(CollectionPanelTest, BuyAllFromAnEarlierRunKeepsTheButtonHidden) {
    CollectionScene scene({{"BuyAll", 1}});
    scene.panel->ShowPopup();
    // Waits past the delay after which the button would otherwise have grown in.
    scene.field.Seconds(2);
    EXPECT_FALSE(scene.panel->UnlockAllBtn->GetSceneObject().ActiveSelf());
    // The flag hides the button only; the cards still follow their own flags.
    EXPECT_EQ(scene.Melee(), "ALL");
}

// ---- Opening, closing and pages ----

TEST(CollectionPanelTest, TheTabbedViewGrowsInAndClosingHidesEverything) {
    CollectionScene scene;
    engine::Transform& popup = *scene.panel->Popup;
    // The scale and the content position are put out of place first, so that the zeros checked
    // after opening prove a reset.
    popup.SetLocalScale({0.5f, 0.5f, 0.5f});
    scene.panel->Content_Melee->SetLocalPosition({40, 5, 0});
    scene.panel->ShowPopup();
    EXPECT_EQ(popup.LocalScale().x, 0.0f);
    EXPECT_EQ(scene.panel->Content_Melee->LocalPosition(), engine::Vec3::Zero());
    // Half the size at 0.175 s and exactly full size by 0.375 s.
    scene.field.Seconds(0.175);
    EXPECT_NEAR(popup.LocalScale().x, 0.5f, 0.05f);
    scene.field.Seconds(0.2);
    EXPECT_EQ(popup.LocalScale().x, 1.0f);

    // Character 0 is first in its family, so its card is Active without a flag in the save.
    scene.Evolve(0);
    EXPECT_EQ(scene.ShownModels(), (std::vector<int>{0}));
    scene.panel->BUTTON_ClosePanel();
    // The window must still be there at 0.3 s, while it shrinks, and be gone at 0.4 s.
    scene.field.Seconds(0.3);
    EXPECT_TRUE(scene.Shown(scene.panel->UpgradePanel));
    scene.field.Seconds(0.1);
    EXPECT_FALSE(scene.Shown(scene.panel->UpgradePanel));
    EXPECT_FALSE(popup.GetSceneObject().ActiveSelf());
    EXPECT_FALSE(scene.Shown(scene.panel->NewUnlockedPanel));
    EXPECT_FALSE(scene.panel->UnlockAllBtn->GetSceneObject().ActiveSelf());
    // Model 0 is left as the visible model of the hidden view.
    EXPECT_EQ(scene.ShownModels(), (std::vector<int>{0}));
    EXPECT_NEAR(popup.LocalScale().x, 0.0f, 1e-4f);

    // The combined view opens at whatever scale the window was left.
    scene.panel->ShowCollectionPanel();
    // A full second would be enough for any growth like that of the tabbed view; the scale stays
    // near zero because this view does not animate it.
    scene.field.Seconds(1);
    EXPECT_TRUE(popup.GetSceneObject().ActiveSelf());
    EXPECT_NEAR(popup.LocalScale().x, 0.0f, 1e-4f);
}

TEST(CollectionPanelTest, SwitchTabAlternatesPagesAndTheArrowsPointToTheOtherPage) {
    CollectionScene scene;
    scene.panel->ShowPopup();
    // Pages are parked two screen widths to the side.
    const float away = 2.0f * static_cast<float>(engine::Screen::Width());
    struct Step {
        const char* press;
        UI_UpgradePanel::Tab tab;
        float knob, melee, projectile;
        bool left, right;
    };
    // The rows build on one another within a single scene, which starts on the melee page. Each
    // gives the resting state after the press: for Projectile the knob is at 150, the melee page
    // at -away, the projectile page at 0, and the left arrow shows. The repeated arrow rows ask
    // for the page already open and must end in the same place.
    const Step steps[] = {
        {"toggle", UI_UpgradePanel::Tab::Projectile, 150, -away, 0, true, false},
        {"toggle", UI_UpgradePanel::Tab::Melee, -150, 0, away, false, true},
        {"toggle", UI_UpgradePanel::Tab::Projectile, 150, -away, 0, true, false},
        {"projectile arrow", UI_UpgradePanel::Tab::Projectile, 150, -away, 0, true, false},
        {"melee arrow", UI_UpgradePanel::Tab::Melee, -150, 0, away, false, true},
        {"melee arrow", UI_UpgradePanel::Tab::Melee, -150, 0, away, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        std::string press = s.press;
        if (press == "toggle") {
            scene.panel->BUTTON_SwitchTab();
        } else {
            // True selects the melee page, false the projectile page.
            scene.panel->BUTTON_SwitchTabs(press == "melee arrow");
        }
        EXPECT_EQ(scene.panel->CurrentTab, s.tab);
        EXPECT_EQ(scene.Shown(scene.panel->LeftArrow), s.left);
        EXPECT_EQ(scene.Shown(scene.panel->RightArrow), s.right);
        // Pages are moved out of sight, not switched off, so both stay active on either tab.
        EXPECT_TRUE(scene.Shown(scene.panel->MeleeCollection));
        EXPECT_TRUE(scene.Shown(scene.panel->ProjectileCollection));
        // The incoming page starts off screen on its own side.
        const auto& incoming = s.tab == UI_UpgradePanel::Tab::Melee
                                   ? scene.panel->MeleeCollection
                                   : scene.panel->ProjectileCollection;
        // Read before time moves on, so this is the jump to the starting point. It also holds when
        // the requested page was already open: that page slides in again.
        EXPECT_EQ(std::abs(scene.LocalX(incoming)), away);
        // In between after 0.25 s, and at rest by 0.55 s.
        scene.field.Seconds(0.25);
        EXPECT_GT(std::abs(scene.LocalX(incoming)), 0.0f);
        EXPECT_LT(std::abs(scene.LocalX(incoming)), away);
        scene.field.Seconds(0.3);
        EXPECT_FLOAT_EQ(scene.panel->Handle->LocalPosition().x, s.knob);
        EXPECT_FLOAT_EQ(scene.LocalX(scene.panel->MeleeCollection), s.melee);
        EXPECT_FLOAT_EQ(scene.LocalX(scene.panel->ProjectileCollection), s.projectile);
    }
}

// ---- Character display ----

TEST(CollectionPanelTest, CharacterDisplayShowsOneRandomChildAtATimeUntilDisabled) {
    engine::World world;
    engine::HeadlessHost host(world);
    // A fixed seed makes the draws repeatable, which the check that all three characters turn up
    // relies on.
    engine::Random::Seed(7);
    auto empty = SceneObject::Create("Empty");
    auto& none = empty->AddComponent<ui::CharactersDisplay>();
    world.Add(std::move(empty));
    // Longer than one 5 s period, so a change of character is due even though there are no
    // children to choose from.
    host.AdvanceSeconds(6);
    EXPECT_TRUE(none.canDisplay);
    EXPECT_TRUE(none.displayCharacters.empty());

    auto object = SceneObject::Create("Display");
    for (int i = 0; i < 3; ++i) {
        object->AddChild(SceneObject::Create("Character_" + std::to_string(i))).SetActive(false);
    }
    auto& display = object->AddComponent<ui::CharactersDisplay>();
    SceneObject& live = world.Add(std::move(object));
    auto shown = [&] {
        std::string out;
        for (const auto& c : display.displayCharacters) {
            out += c->ActiveSelf() ? '1' : '0';
        }
        return out;
    };
    // The list is filled by adding the object to the world, before any frame has run. Indexing by
    // currentCharacter below depends on it.
    ASSERT_EQ(display.displayCharacters.size(), 3u);
    std::set<int> seen;
    for (int period = 0; period < 12; ++period) {
        SCOPED_TRACE(period);
        // One digit per child: with currentCharacter at 2 the expected text is "001".
        std::string expected = "000";
        expected[static_cast<size_t>(display.currentCharacter)] = '1';
        EXPECT_EQ(shown(), expected);
        seen.insert(display.currentCharacter);
        host.AdvanceSeconds(5);
    }
    EXPECT_EQ(seen.size(), 3u);

    // Disabling hides the current character at once, and 12 s, more than two periods, bring none
    // back.
    live.SetActive(false);
    EXPECT_FALSE(display.canDisplay);
    EXPECT_EQ(shown(), "000");
    host.AdvanceSeconds(12);
    EXPECT_EQ(shown(), "000");

    // Pictures of characters the player lacks are never shown, whatever the draw.
    display.characterIDs = {3, 7, 9};
    display.ownedIDs = {7, 12};
    live.GetTransform().GetChild(0).GetSceneObject().SetActive(true);  // left on by a scene
    // Enabling works the list out again from the ids, and also switches off the excluded child
    // left on above.
    live.SetActive(true);
    ASSERT_EQ(display.displayCharacters.size(), 1u);
    EXPECT_EQ(display.displayCharacters[0]->Name(), "Character_1");
    for (int period = 0; period < 4; ++period) {
        EXPECT_FALSE(live.GetTransform().GetChild(0).GetSceneObject().ActiveSelf());
        EXPECT_TRUE(live.GetTransform().GetChild(1).GetSceneObject().ActiveSelf());
        EXPECT_FALSE(live.GetTransform().GetChild(2).GetSceneObject().ActiveSelf());
        host.AdvanceSeconds(5);
    }
    // None owned: nothing cycles.
    live.SetActive(false);
    display.ownedIDs.clear();
    live.SetActive(true);
    EXPECT_TRUE(display.displayCharacters.empty());
    host.AdvanceSeconds(6);
    EXPECT_FALSE(live.GetTransform().GetChild(1).GetSceneObject().ActiveSelf());
}

// ---- The game's own scene ----

TEST(CollectionPanelTest, GameplaySceneOpensTheCollectionAndEvolvesForAnAd) {
    auto loaded = testsupport::ShippedContent();
    ASSERT_TRUE(loaded);
    app::GameSession session(loaded, {"", "", 1});
    // Both flags are stored before Start, so the session begins with the tutorial done and
    // character 1 reached.
    session.World().Prefs().SetInt("Tutorial", 1);
    session.World().Prefs().SetInt("NewPlayerID_1", 1);
    session.Start(false);
    engine::HeadlessHost host(session.World());
    host.StepFrames(2);
    // Takes a new capture on each call, so every check sees the state of that moment.
    auto dump = [&session] { return app::StateDump::Capture(session)["collection"]; };
    EXPECT_EQ(dump()["shown"], false);
    EXPECT_TRUE(dump()["melee"].empty());

    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "Collection_Btn"));
    host.StepFrames(1);
    const auto& collection = loaded->collection;
    // The sizes are asserted against the shipped records before cards are picked by index below.
    ASSERT_EQ(dump()["melee"].size(), collection.melee.size());
    ASSERT_EQ(dump()["projectile"].size(), collection.projectile.size());
    EXPECT_EQ(dump()["shown"], true);
    EXPECT_EQ(dump()["melee"][1], (nlohmann::json{{"id", 1}, {"state", "Active"}}));
    EXPECT_EQ(dump()["melee"][2], (nlohmann::json{{"id", 2}, {"state", "Locked"}}));
    EXPECT_EQ(dump()["projectile"][0], (nlohmann::json{{"id", 10}, {"state", "Active"}}));
    // The display at the top pictures only the characters the player has: the first of each
    // family and the one a merge reached.
    EXPECT_EQ(dump()["preview"], (nlohmann::json{0, 1, 10}));
    SceneObject& display = *UI_UpgradePanel::Instance->displayCharacters;
    // Six periods of 5 s, and in each exactly one child may be visible.
    for (int period = 0; period < 6; ++period) {
        std::vector<std::string> shown;
        for (int i = 0; i < display.GetTransform().ChildCount(); ++i) {
            SceneObject& child = display.GetTransform().GetChild(i).GetSceneObject();
            if (child.ActiveSelf()) {
                shown.push_back(child.Name());
            }
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0] == "Display_0" || shown[0] == "Display_1" || shown[0] == "Display_10")
            << shown[0];
        host.AdvanceSeconds(5);
    }

    // Place 1 in the melee list is character 1, as the dump above confirmed.
    ui::UI_ItemManager& card = *UI_UpgradePanel::Instance->PlacedMelee.at(1);
    EXPECT_EQ(card.ItemIcon, collection.melee[1].Icon);
    EXPECT_EQ(card.Healths.at(0)->text, std::to_string(collection.melee[1].Health));
    ASSERT_TRUE(card.Btn->Click());
    // Gives the ad time to close and the reward time to reach the card.
    host.StepFrames(2);
    EXPECT_EQ(session.World().Prefs().GetInt("Player_1_Evolved", -1), 1);
    EXPECT_EQ(dump()["melee"][1]["state"], "Unlocked");
    EXPECT_EQ(dump()["model"], 1);

    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "TabSelector"));
    // A little more than the 0.55 s after which the sliding pages are at rest in the tab test.
    host.AdvanceSeconds(0.6);
    EXPECT_EQ(dump()["tab"], "Projectile");
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(session.World(), "CloseCollection_Btn"));
    // Past the 0.4 s by which a closed window is hidden.
    host.AdvanceSeconds(0.5);
    EXPECT_EQ(dump()["shown"], false);
}

}  // namespace
