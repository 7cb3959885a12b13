/*
 * Checks how a character card switches between its locked, active and unlocked looks, and how a
 * rewarded ad evolves the character. Each test builds a CardScene, clones one or two cards from
 * its template, picks a look and steps frames by hand. A click shows the ad at once, but the
 * reward reaches the card only on the next stepped frame, so the tests assert on both sides of
 * that step. Results are read from the card's own fields, the world's prefs, the captured log and
 * the ad probe's lines.
 */
#include "../support/AdProbe.h"
#include "ui/UI_ItemManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServicePump.h"
#include "battle/CharacterEvolution.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/World.h"

namespace {

using engine::SceneObject;
using platform::RewardedOutcome;
using ui::ItemValue;
using Lines = std::vector<std::string>;

// A card template built in code (three state objects, each with its picture and both figures,
// and the evolve button), the evolution store and a scripted ad service pumped every frame.
class CardScene {
public:
    CardScene() {
        ads.InstallNow();  // services belong to a world: this one exists now
        world.AddSubsystem<app::ServicePump>();
        auto store = SceneObject::Create("CharacterEvolution");
        store->AddComponent<battle::CharacterEvolution>();
        world.Add(std::move(store));

        // The template stays outside the world and is owned by the scene; only the copies made by
        // NewCard are live.
        cardTemplate = SceneObject::Create("Card");
        auto& card = cardTemplate->AddComponent<ui::UI_ItemManager>();
        // The three lists run in parallel in this order, so index 0 is Unlocked, 1 is Locked and 2
        // is Active. The names must match the FindChild calls below.
        for (const char* state : {"Unlocked", "Locked", "Active"}) {
            SceneObject& shown = cardTemplate->AddChild(SceneObject::Create(state));
            card.ItemIcons.emplace_back(
                &shown.AddChild(SceneObject::Create("Icon")).AddComponent<engine::Image>());
            card.Healths.emplace_back(
                &shown.AddChild(SceneObject::Create("Health")).AddComponent<engine::Text>());
            card.Damages.emplace_back(
                &shown.AddChild(SceneObject::Create("Damage")).AddComponent<engine::Text>());
        }
        card.Unlocked = cardTemplate->FindChild("Unlocked");
        card.Locked = cardTemplate->FindChild("Locked");
        card.Active = cardTemplate->FindChild("Active");
        // The button sits under the Active object, so it is hidden along with that state. Tests
        // therefore check its interactable flag separately from what is shown.
        card.Btn =
            &card.Active->AddChild(SceneObject::Create("Btn")).AddComponent<engine::Button>();
        // Started last, so messages from building the scene stay out of the expected logs.
        engine::Log::BeginCapture();
    }
    // Capture is static and not tied to a scene, so each scene ends its own before the next one
    // begins.
    ~CardScene() { engine::Log::EndCapture(); }

    // A live copy of the template for character `id`, with an evolution callback that logs.
    ui::UI_ItemManager& NewCard(int id) {
        // The world owns the copy, so the returned reference is good only while this scene lives.
        // The figures derive from the id: card 4 gets "char_4", 104 and 24.
        auto& card = *world.Instantiate(*cardTemplate).GetComponent<ui::UI_ItemManager>();
        card.ID = id;
        card.ItemIcon = "char_" + std::to_string(id);
        card.ItemHealth = 100 + id;
        card.ItemDamage = 20 + id;
        card.OnUnlock = [id] { engine::Log::Info("OnUnlock " + std::to_string(id)); };
        return card;
    }

    // Joins the names of all active state objects with "+", so two states left on at once read as
    // "Unlocked+Active" and fail the comparison. With none active the result is empty.
    static std::string Shown(const ui::UI_ItemManager& card) {
        std::string out;
        for (const auto* state : {&card.Unlocked, &card.Locked, &card.Active}) {
            if ((*state)->ActiveSelf()) {
                out += (out.empty() ? "" : "+") + (*state)->Name();
            }
        }
        return out;
    }

    // Tests only that the key exists; the stored value is checked separately where it matters.
    bool Evolved(int id) {
        return world.Prefs().HasKey(battle::CharacterEvolution::EvolvedKey(id));
    }

    // Keeps, in order, only messages that start with "OnUnlock" or contain "Reward", so unrelated
    // engine messages cannot upset the exact comparisons.
    Lines Log() const {
        Lines out;
        for (const auto& e : engine::Log::Captured()) {
            if (e.message.rfind("OnUnlock", 0) == 0 ||
                e.message.find("Reward") != std::string::npos ||
                e.message.find("Rewarded") != std::string::npos) {
                out.push_back(e.message);
            }
        }
        return out;
    }

    Lines Ads() const { return ads.Lines(); }

    // First, so that the service outlives the world that calls it.
    testsupport::AdProbe ads;
    engine::World world;
    // Built from the world, so it must be declared after it.
    engine::HeadlessHost host{world};
    std::unique_ptr<SceneObject> cardTemplate;
};

// SetupItem follows the evolved flag, while the other setups ignore it: "forced locked" has the
// flag stored and still ends Locked.
TEST(ItemCardTest, EachStateShowsOneObjectAndTheSameFiguresWithTheButtonOnlyWhenActive) {
    struct Case {
        const char* name;
        bool evolvedFlag;
        bool reachedFlag;
        void (ui::UI_ItemManager::*setup)();
        ItemValue state;
        const char* shown;
        bool buttonEnabled;
    };
    const Case cases[] = {
        {"evolved", true, false, &ui::UI_ItemManager::SetupItem, ItemValue::Unlocked, "Unlocked",
         false},
        // Being reached is the panel's business: the card alone never promotes itself.
        {"evolved and reached", true, true, &ui::UI_ItemManager::SetupItem, ItemValue::Unlocked,
         "Unlocked", false},
        {"reached only", false, true, &ui::UI_ItemManager::SetupItem, ItemValue::Locked, "Locked",
         false},
        {"fresh", false, false, &ui::UI_ItemManager::SetupItem, ItemValue::Locked, "Locked", false},
        {"promoted", false, false, &ui::UI_ItemManager::SetupAsActive, ItemValue::Active, "Active",
         true},
        {"forced unlocked", false, false, &ui::UI_ItemManager::SetupAsUnlocked, ItemValue::Unlocked,
         "Unlocked", false},
        {"forced locked", true, false, &ui::UI_ItemManager::SetupAsLocked, ItemValue::Locked,
         "Locked", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardScene scene;
        // A false flag means the key is absent, not stored as 0. The keys are spelled out for id 4
        // and must match the id given to NewCard.
        if (c.evolvedFlag) {
            scene.world.Prefs().SetInt("Player_4_Evolved", 1);
        }
        if (c.reachedFlag) {
            scene.world.Prefs().SetInt("NewPlayerID_4", 1);
        }
        ui::UI_ItemManager& card = scene.NewCard(4);
        // Start from the opposite look, so each setup must undo the last one.
        card.SetupAsActive();
        card.SetupAsUnlocked();
        (card.*c.setup)();
        EXPECT_EQ(card.CurrentValue, c.state);
        EXPECT_EQ(CardScene::Shown(card), c.shown);
        EXPECT_EQ(card.Btn->interactable, c.buttonEnabled);
        // All three sets must be filled, including those of the two hidden states: 100 + 4 gives
        // "104" and 20 + 4 gives "24".
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(card.ItemIcons[i]->sprite, "char_4");
            EXPECT_EQ(card.Healths[i]->text, "104");
            EXPECT_EQ(card.Damages[i]->text, "24");
        }
    }
}

TEST(ItemCardTest, EarningTheRewardEvolvesOnceThroughTheStoreAndEndsUnlocked) {
    CardScene scene;
    ui::UI_ItemManager& card = scene.NewCard(12);
    card.SetupAsActive();
    scene.host.StepFrames(1);

    ASSERT_TRUE(card.Btn->Click());
    // The request is only handed over: nothing is evolved before the ad closes.
    EXPECT_EQ(scene.Ads(), (Lines{"rewarded Store_Upgrade shown"}));
    // "Reward Ad Completed" is already logged during the click, before any reward arrives, so that
    // message does not prove that the reward was earned.
    EXPECT_EQ(scene.Log(), (Lines{"Launching Rewarded Ad", "Reward Ad Completed"}));
    EXPECT_FALSE(scene.Evolved(12));
    EXPECT_EQ(card.CurrentValue, ItemValue::Active);

    scene.host.StepFrames(1);
    // The unlock callback runs inside the reward handling, between "Reward Given" and "Reward
    // Implemented".
    EXPECT_EQ(scene.Log(), (Lines{"Launching Rewarded Ad", "Reward Ad Completed", "Reward Given",
                                  "OnUnlock 12", "Reward Implemented"}));
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(scene.world.Prefs().GetInt("Player_12_Evolved", -1), 1);
    EXPECT_EQ(card.CurrentValue, ItemValue::Unlocked);
    EXPECT_EQ(CardScene::Shown(card), "Unlocked");
    // Unlocked is final: the disabled button asks for no second ad.
    EXPECT_FALSE(card.Btn->Click());
    // Spare frames, so that a stray second request would have time to appear in the count.
    scene.host.StepFrames(2);
    EXPECT_EQ(scene.Ads().size(), 1u);
}

TEST(ItemCardTest, AnAdWithoutRewardLeavesTheCardActiveAndReadyToTryAgain) {
    for (RewardedOutcome outcome : {RewardedOutcome::Skip, RewardedOutcome::Unavailable}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        CardScene scene;
        scene.ads.SetRewardedOutcome(outcome);
        ui::UI_ItemManager& card = scene.NewCard(3);
        card.SetupAsActive();
        scene.host.StepFrames(1);
        ASSERT_TRUE(card.Btn->Click());
        // Three frames, where an earned reward needs one, so a late evolution would be caught too.
        scene.host.StepFrames(3);
        EXPECT_FALSE(scene.Evolved(3));
        EXPECT_EQ(card.CurrentValue, ItemValue::Active);
        EXPECT_TRUE(card.Btn->interactable);
        EXPECT_EQ(scene.Log(), (Lines{"Launching Rewarded Ad", "Reward Ad Completed"}));

        // The next ad pays.
        scene.ads.SetRewardedOutcome(RewardedOutcome::Earn);
        ASSERT_TRUE(card.Btn->Click());
        scene.host.StepFrames(1);
        EXPECT_TRUE(scene.Evolved(3));
        EXPECT_EQ(card.CurrentValue, ItemValue::Unlocked);
    }
}

// A copy's button must act on the copy, not on the template or a sibling. Both cards are active,
// so a press wired to the wrong one would evolve id 1 or leave id 2 unevolved.
TEST(ItemCardTest, EveryCopyOfTheTemplatePressesItsOwnCard) {
    CardScene scene;
    ui::UI_ItemManager& first = scene.NewCard(1);
    ui::UI_ItemManager& second = scene.NewCard(2);
    first.SetupAsActive();
    second.SetupAsActive();
    scene.host.StepFrames(1);

    ASSERT_TRUE(second.Btn->Click());
    scene.host.StepFrames(1);
    EXPECT_FALSE(scene.Evolved(1));
    EXPECT_TRUE(scene.Evolved(2));
    EXPECT_EQ(first.CurrentValue, ItemValue::Active);
    EXPECT_EQ(second.CurrentValue, ItemValue::Unlocked);
    EXPECT_EQ(scene.Ads().size(), 1u);
}

}  // namespace
