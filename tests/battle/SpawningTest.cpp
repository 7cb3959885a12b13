/*
 * Checks how the controller sells units: what each one costs, which cell it goes into, which
 * buttons offer it, and what a save brings back. Each test builds a Shop from a map of saved
 * values, and Open runs one frame so that the controller reads them. Tests then buy through the
 * controller and compare the balance, the grid, the saved values, the announcements and the sound
 * cues with what they expect. Video rewards take a second step: the ad probe holds the outcome
 * until its Update is called. Wiring has to be finished before Open, as the opening step already
 * fills in prices and buttons.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../support/AdProbe.h"
#include "../support/TutorialProbe.h"
#include "GridFixture.h"
#include "battle/PlayerController.h"
#include "engine/CameraShake.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace battletest {
namespace {

using battle::PlayerController;
using Calls = std::vector<std::string>;
using services::SoundType;

// The battlefield with the shop wired as the game wires it: the four buy buttons in the spawn
// button group, their price labels and the preparation camera's shake. The opening step runs
// at the first frame (Open).
struct Shop {
    // Building the Shop only wires it. No frame runs here, so a test can still look at or change
    // the scene before Open.
    explicit Shop(std::map<std::string, int32_t> save, int playerCells = 9)
        : f({.resetArmy = true, .playerCells = playerCells, .save = std::move(save), .ads = &ads}) {
        auto group = engine::SceneObject::Create("SpawnBtnGroup");
        // Captures the group by reference and hangs each new button under it, so it may only be
        // called while the group is still owned here, before the move into the world below.
        auto button = [&group](const char* name) {
            auto o = engine::SceneObject::Create(name);
            o->AddComponent<engine::Button>();
            return &group->AddChild(std::move(o));
        };
        // The reference to the text is taken before the label object is handed to its parent,
        // because the local handle is empty after the move.
        auto label = [](engine::SceneObject& parent, const char* name) {
            auto o = engine::SceneObject::Create(name);
            auto& text = o->AddComponent<engine::Text>();
            parent.AddChild(std::move(o));
            return &text;
        };
        PlayerController& c = *f.controller;
        c.shop->Of(PlayerWeapon::Melee).button = button("SpawnMelee_Btn");
        c.shop->Of(PlayerWeapon::Projectile).button = button("SpawnProjectile_Btn");
        c.shop->Of(PlayerWeapon::Melee).videoButton = button("FreeSpawnMelee_Btn");
        c.shop->Of(PlayerWeapon::Projectile).videoButton = button("FreeSpawnProjectile_Btn");
        // Only the paid buttons get a price label; the video buttons show no price.
        c.shop->Of(PlayerWeapon::Melee).priceText =
            label(*c.shop->Of(PlayerWeapon::Melee).button, "SpawnPrizeMelee_Text");
        c.shop->Of(PlayerWeapon::Projectile).priceText =
            label(*c.shop->Of(PlayerWeapon::Projectile).button, "SpawnPrizeProjectile_Text");
        f.world.Add(std::move(group));

        auto camera = engine::SceneObject::Create("MMCam");
        // Kept as a plain pointer so that tests can ask about the shake after the world has taken
        // over the camera object.
        shake = &camera->AddComponent<engine::CameraShake>();
        f.world.Add(std::move(camera));
        f.controller->preparationShake = shake;
    }

    void Open() { f.Frames(1); }

    bool Shown(const engine::Ref<engine::SceneObject>& o) const { return o->ActiveSelf(); }
    bool Usable(const engine::Ref<engine::SceneObject>& o) const {
        return o->GetComponent<engine::Button>()->interactable;
    }
    // Which of paid melee, paid projectile, video melee and video projectile are shown.
    std::vector<bool> Showing() const {
        const PlayerController& c = *f.controller;
        return {Shown(c.shop->Of(PlayerWeapon::Melee).button),
                Shown(c.shop->Of(PlayerWeapon::Projectile).button),
                Shown(c.shop->Of(PlayerWeapon::Melee).videoButton),
                Shown(c.shop->Of(PlayerWeapon::Projectile).videoButton)};
    }
    // Same order as Showing, but a separate question: on a full grid a button can be shown and
    // still be locked.
    std::vector<bool> Usability() const {
        const PlayerController& c = *f.controller;
        return {Usable(c.shop->Of(PlayerWeapon::Melee).button),
                Usable(c.shop->Of(PlayerWeapon::Projectile).button),
                Usable(c.shop->Of(PlayerWeapon::Melee).videoButton),
                Usable(c.shop->Of(PlayerWeapon::Projectile).videoButton)};
    }
    // The argument true asks for a purchase with the paid button. Tests that want a free unit call
    // the spawn methods with false themselves.
    void Buy(bool projectile) {
        projectile ? f.controller->SpawnProjectileToy(true) : f.controller->SpawnMeleeToy(true);
    }
    // The balance the shop last said had changed; -1 when it has said nothing.
    int32_t AnnouncedCoins() const {
        return f.coinsAnnounced.empty() ? -1 : f.coinsAnnounced.back();
    }
    // Filtered by kind, so the banner requested by the level reset does not count as a video.
    std::vector<platform::AdRequest> RewardedRequests() const { return ads.OfKind("rewarded"); }
    // "cell:family level" of every occupied player cell, in grid order.
    Calls PlayerCells() {
        Calls out;
        for (int i = 0; i < static_cast<int>(f.playerGrid->Grid.size()); ++i) {
            battle::GridBox& cell = f.PlayerCell(i);
            if (cell.IsOqupied) {
                // The carried unit is read only once the cell says it is occupied. Empty cells add
                // no entry, so a gap in the grid shows in the cell names: units in cells 2 and 5
                // give just two strings.
                const ObjProperties& u = *cell.CarryObj;
                out.push_back(cell.GetSceneObject().Name() + ":" +
                              (u._PlayerWeapon == PlayerWeapon::Melee ? "M" : "P") +
                              std::to_string(u.ObjLevel));
            }
        }
        return out;
    }

    // Installed before the scene is built: the level reset already asks for the banner.
    testsupport::AdProbe ads;
    // Declared after ads because its setup takes their address. Members are destroyed in reverse
    // order, so the probe also outlives the fixture that points to it.
    GridFixture f;
    engine::CameraShake* shake = nullptr;
};

// The Tutorial entry keeps the first-run step away. No coins are saved, so the balance after Open
// comes from the top-up: 15000, the price of one melee unit on the first level.
const std::map<std::string, int32_t> Returning = {{"Tutorial", 1}};
// Large enough that the top-up never blurs a price check: the dearest run below costs 45000 +
// 67500 + 135000 + 202500 = 450000.
constexpr int32_t Plenty = 10'000'000;

// ---- Prices ----

TEST(PlayerControllerPrices, EachUnitOfAFamilyCostsMoreAndTheLevelRaisesTheBase) {
    struct Case {
        const char* name;
        int32_t visibleLevel;
        bool projectile;
        std::vector<int32_t> prices;
        Calls labels;
    };
    // Prices are the base times 1, 1.5, 3 and 4.5. A saved level of 2 is shown as 3 and triples
    // the base from 15000 to 45000, so the second unit there costs 67500. Labels count in
    // thousands and carry a decimal only when needed: 22500 reads "22.5K", 45000 reads "45K".
    const Case cases[] = {
        {"first level, melee",
         0,
         false,
         {15000, 22500, 45000, 67500},
         {"15K", "22.5K", "45K", "67.5K"}},
        {"first level, projectile",
         0,
         true,
         {15000, 22500, 45000, 67500},
         {"15K", "22.5K", "45K", "67.5K"}},
        {"level shown as 3, projectile",
         2,
         true,
         {45000, 67500, 135000, 202500},
         {"45K", "67.5K", "135K", "202.5K"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop s({{"Tutorial", 1}, {"VisibleLevelId", c.visibleLevel}, {"Coins", Plenty}});
        s.Open();
        PlayerController& pc = *s.f.controller;
        const int32_t base = c.prices[0];
        // At the start of round k, k units of the family have been bought, so prices[k] is what
        // the next one costs. Price and label must be read before Buy, which moves both on.
        for (size_t k = 0; k < c.prices.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(c.projectile ? pc.shop->Of(PlayerWeapon::Projectile).price
                                   : pc.shop->Of(PlayerWeapon::Melee).price,
                      c.prices[k]);
            const engine::Text& label =
                *(c.projectile ? pc.shop->Of(PlayerWeapon::Projectile).priceText
                               : pc.shop->Of(PlayerWeapon::Melee).priceText);
            EXPECT_EQ(label.text, c.labels[k]);
            const int32_t before = core::GameData::Coins();
            s.Buy(c.projectile);
            EXPECT_EQ(core::GameData::Coins(), before - c.prices[k]);
            EXPECT_EQ(s.AnnouncedCoins(), before - c.prices[k]);
        }
        // The other family's count, and so its price, did not move.
        EXPECT_EQ(c.projectile ? pc.shop->Of(PlayerWeapon::Melee).price
                               : pc.shop->Of(PlayerWeapon::Projectile).price,
                  base);
        EXPECT_EQ(c.projectile ? pc.shop->Of(PlayerWeapon::Projectile).spawnedCount
                               : pc.shop->Of(PlayerWeapon::Melee).spawnedCount,
                  4);
        EXPECT_EQ(c.projectile ? pc.shop->Of(PlayerWeapon::Melee).spawnedCount
                               : pc.shop->Of(PlayerWeapon::Projectile).spawnedCount,
                  0);
    }
}

// Until the first melee unit is bought, a balance below its price is raised to that price. Without
// this a player with no coins could not start an army.
TEST(PlayerControllerPrices, FirstMeleeUnitOfTheLevelIsAlwaysAffordable) {
    // Showing is paid melee, paid projectile, video melee, video projectile.
    struct Case {
        const char* name;
        int32_t coins;
        bool firstBuyProjectile;
        int32_t coinsAtOpening;
        int32_t coinsAfter;
        std::vector<bool> showingAfter;
    };
    // After the melee purchase the next melee unit costs 22500 and a projectile unit 15000, so
    // neither 0 nor 5000 coins buys one and both videos show. After the projectile purchase the
    // top-up to 15000 covers melee exactly, while the second projectile unit at 22500 is out of
    // reach.
    const Case cases[] = {
        // Both prices are 15K, so both paid buttons show; the melee unit takes it all.
        {"broke, buys melee", 0, false, 15000, 0, {false, false, true, true}},
        // No melee unit yet: the balance is topped up again after the projectile purchase.
        {"broke, buys projectile", 0, true, 15000, 15000, {true, false, false, true}},
        {"enough coins, no top-up", 20000, false, 20000, 5000, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shop s({{"Tutorial", 1}, {"Coins", c.coins}});
        s.Open();
        EXPECT_EQ(core::GameData::Coins(), c.coinsAtOpening);
        // The raised balance must reach the save too, not just the running game.
        EXPECT_EQ(s.f.world.Prefs().GetInt("Coins", -1), c.coinsAtOpening);
        // A balance equal to the price is enough: 15000 coins show both paid buttons at 15000.
        EXPECT_EQ(s.Showing(), (std::vector<bool>{true, true, false, false}));
        EXPECT_EQ(s.AnnouncedCoins(), c.coinsAtOpening);

        s.Buy(c.firstBuyProjectile);
        EXPECT_EQ(core::GameData::Coins(), c.coinsAfter);
        EXPECT_EQ(s.Showing(), c.showingAfter);
        // A refresh with nothing bought changes nothing.
        s.f.controller->UpdateUI();
        EXPECT_EQ(core::GameData::Coins(), c.coinsAfter);
    }
}

// ---- Purchases ----

TEST(PlayerControllerPurchase, BuysUnitsOfThePurchaseLevelIntoTheFirstFreeCell) {
    struct Case {
        int32_t visibleLevel;
        // Integer division by five, counted from 0: level 4 gives 0, 12 gives 2, and 60 would give
        // 12 but is cut to 7, the last entry.
        int32_t level;
    };
    // One level up every five shown levels, capped at the top of the 8-entry catalogue.
    for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, 1}, Case{12, 2}, Case{60, 7}}) {
        SCOPED_TRACE(c.visibleLevel);
        Shop s({{"Tutorial", 1}, {"VisibleLevelId", c.visibleLevel}, {"Coins", Plenty}});
        s.Open();
        s.Buy(false);
        s.Buy(true);
        const std::string l = std::to_string(c.level);
        EXPECT_EQ(s.PlayerCells(), (Calls{"Cell_0:M" + l, "Cell_1:P" + l}));
        const auto& army = s.f.controller->PlayerObjects;
        ASSERT_EQ(army.size(), 2u);
        EXPECT_EQ(army[0]->UniquePlayerID, c.level);
        // Projectile units have ids ten above melee units of the same level, so level 7 gives 7
        // and 17.
        EXPECT_EQ(army[1]->UniquePlayerID, 10 + c.level);
        // The saved level does not tell the family, so a second key holds it. The default -9
        // reveals a missing key, since -1 already means an empty cell.
        EXPECT_EQ(s.f.world.Prefs().GetInt("Grid_Cell_1", -9), c.level);
        EXPECT_EQ(s.f.world.Prefs().GetInt("GridHasProjectile_Cell_1", -9), 1);
    }
}

TEST(PlayerControllerPurchase, EveryPurchaseShakesTheCameraAndBurstsAtTheCell) {
    struct Case {
        bool projectile;
        float lift;  // the melee effect rises half a unit above the cell
    };
    for (const Case& c : {Case{false, 0.5f}, Case{true, 0.0f}}) {
        SCOPED_TRACE(c.projectile ? "projectile" : "melee");
        Shop s(Returning);
        s.Open();
        // Opening the shop must not shake the camera, or the check after the purchase would prove
        // nothing.
        EXPECT_FALSE(s.shake->IsShaking());
        const int clicks = s.f.Cues(SoundType::BtnClick);
        const int spawns = s.f.Cues(SoundType::Spawn);
        s.Buy(c.projectile);

        EXPECT_TRUE(s.shake->IsShaking());
        EXPECT_FLOAT_EQ(s.shake->Amplitude(), 1.5f);
        s.f.Seconds(0.3);
        EXPECT_FALSE(s.shake->IsShaking()) << "the purchase shake lasts 0.25 s";
        const auto& fx = s.f.effectRequests.Values();
        // Exactly one request also shows that opening the shop asked for no effect of its own.
        ASSERT_EQ(fx.size(), 1u);
        EXPECT_EQ(fx[0].type, services::ParticleType::Spawn);
        const engine::Vec3 lifted = engine::Vec3{0, c.lift, 0};
        EXPECT_EQ(fx[0].position, s.f.PlayerCell(0).GetTransform().Position() + lifted);
        EXPECT_EQ(fx[0].eulerAngles, engine::Vec3::Zero());
        EXPECT_EQ(s.f.Cues(SoundType::BtnClick), clicks + 1);
        EXPECT_EQ(s.f.Cues(SoundType::Spawn), spawns + 1);
    }
}

TEST(PlayerControllerPurchase, VideoPurchaseCountsLikeAPaidOneOnceTheRewardArrives) {
    struct Case {
        bool projectile;
        platform::RewardedOutcome outcome;
        const char* placement;
        bool granted;
    };
    const Case cases[] = {
        {false, platform::RewardedOutcome::Earn, "Video_Spawn_Melee", true},
        {true, platform::RewardedOutcome::Earn, "Video_Spawn_Projectile", true},
        {false, platform::RewardedOutcome::Skip, "Video_Spawn_Melee", false},
        {true, platform::RewardedOutcome::Unavailable, "Video_Spawn_Projectile", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placement + std::string(c.granted ? " earned" : " not earned"));
        Shop s(Returning);
        s.Open();
        // A melee unit leaves 0 coins. After a projectile unit the balance is topped up to 15000
        // again, as no melee unit has been bought yet.
        s.Buy(c.projectile);  // the whole balance goes into the first unit
        ASSERT_EQ(core::GameData::Coins(), c.projectile ? 15000 : 0);
        PlayerController& pc = *s.f.controller;
        s.ads.SetRewardedOutcome(c.outcome);
        const int clicks = s.f.Cues(SoundType::BtnClick);

        pc.SpawnWithVideo(c.projectile);
        EXPECT_EQ(s.f.Cues(SoundType::BtnClick), clicks + 1);
        const auto requests = s.RewardedRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].placement, c.placement);
        EXPECT_EQ(pc.PlayerObjects.size(), 1u) << "nothing before the reward";

        // The probe delivers the outcome here, so the checks above see the state while the video
        // is still pending.
        s.ads.Update();
        const int32_t count = c.projectile ? pc.shop->Of(PlayerWeapon::Projectile).spawnedCount
                                           : pc.shop->Of(PlayerWeapon::Melee).spawnedCount;
        EXPECT_EQ(count, c.granted ? 2 : 1);
        EXPECT_EQ(pc.PlayerObjects.size(), c.granted ? 2u : 1u);
        // One unit bought makes the next cost 22500, two make it 45000. A rewarded unit therefore
        // raises the paid price as well.
        EXPECT_EQ(c.projectile ? pc.shop->Of(PlayerWeapon::Projectile).price
                               : pc.shop->Of(PlayerWeapon::Melee).price,
                  c.granted ? 45000 : 22500);
        EXPECT_EQ(core::GameData::Coins(), c.projectile ? 15000 : 0) << "a video costs no coins";
    }
}

TEST(PlayerControllerPurchase, RewardAfterTheSceneIsGoneBuysNothing) {
    Shop s(Returning);
    s.Open();
    s.f.controller->SpawnWithVideo(false);
    // Destruction completes at the end of a frame, so one frame has to pass before the reward
    // arrives. The controller must not be touched after that, but the grid is still there to be
    // checked.
    s.f.world.Destroy(&s.f.controller->GetSceneObject());
    s.f.Frames(1);
    s.ads.Update();
    EXPECT_FALSE(s.f.PlayerCell(0).IsOqupied);
}

// ---- The opening step ----

TEST(PlayerControllerOpening, ReturningPlayerGetsTheSavedGridBack) {
    Shop s({{"Tutorial", 1},
            {"Coins", 40000},
            {"Grid_Cell_2", 3},
            {"GridHasProjectile_Cell_2", 1},
            {"Grid_Cell_5", 1},
            {"GridHasProjectile_Cell_5", 0}});
    s.Open();
    EXPECT_EQ(s.PlayerCells(), (Calls{"Cell_2:P3", "Cell_5:M1"}));
    EXPECT_EQ(core::GameData::Coins(), 40000) << "no first-run grant";
    EXPECT_EQ(s.f.controller->shop->Of(PlayerWeapon::Melee).spawnedCount, 0)
        << "restored units are not purchases";
    // With no purchase counted, the price stays at the base even though two units stand on the
    // grid.
    EXPECT_EQ(s.f.controller->shop->Of(PlayerWeapon::Melee).price, 15000);
    EXPECT_EQ(s.f.world.Prefs().GetInt("SpawnLevel", -1), 3) << "the highest saved level";
    EXPECT_TRUE(s.f.Announced("bought").empty()) << "restored units are not purchases";
}

TEST(PlayerControllerOpening, FirstRunStartsTheTutorialWithCoinsAndOneFreeUnit) {
    // A game closed during the tutorial left a unit in the save; it is not restored.
    Shop s({{"Coins", 300}, {"Grid_Cell_3", 2}, {"GridHasProjectile_Cell_3", 0}});
    s.Open();
    PlayerController& pc = *s.f.controller;
    EXPECT_EQ(s.PlayerCells(), Calls{"Cell_0:M0"});
    // The first run sets the balance to 50000 whatever the save held, here 300.
    EXPECT_EQ(core::GameData::Coins(), 50000);
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Melee).priceText->text, "Get");
    // The free unit counts towards the price, so the tutorial's purchase is the second and the
    // label then shows the third price, 45K.
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Melee).spawnedCount, 1);
    s.f.Frames(1);
    EXPECT_EQ(s.f.world.Prefs().GetInt("Grid_Cell_3", -9), -1) << "the next save overwrote it";
    EXPECT_EQ(s.f.announced, Calls{"bought:melee free"})
        << "the free unit is not the tutorial's purchase";

    // The tutorial's purchase with the paid button charges nothing and ends the buying step.
    s.Buy(false);
    EXPECT_EQ(core::GameData::Coins(), 50000);
    EXPECT_EQ(s.PlayerCells(), (Calls{"Cell_0:M0", "Cell_1:M0"}));
    EXPECT_EQ(s.f.announced, (Calls{"bought:melee free", "bought:melee paid"}));
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Melee).priceText->text, "45K")
        << "'Get' lasts until the next refresh";

    // A video's unit is a free one; paid ones stay free of charge.
    pc.SpawnMeleeToy(false);
    s.Buy(true);
    EXPECT_EQ(core::GameData::Coins(), 50000);
    EXPECT_EQ(s.f.Announced("bought"), (Calls{"bought:melee free", "bought:melee paid",
                                              "bought:melee free", "bought:projectile paid"}));
}

// ---- A full grid ----

TEST(PlayerControllerFullGrid, PurchaseIsRefusedBeforeAnythingIsChargedAndButtonsAreLocked) {
    Shop s({{"Tutorial", 1}, {"Coins", Plenty}}, 3);
    s.Open();
    PlayerController& pc = *s.f.controller;
    s.Buy(false);
    s.Buy(true);
    // One cell is still free, and that is enough to keep all four buttons usable.
    EXPECT_EQ(s.Usability(), (std::vector<bool>{true, true, true, true}));
    s.Buy(false);  // the last free cell
    EXPECT_EQ(s.Usability(), (std::vector<bool>{false, false, false, false}));

    const int32_t coins = core::GameData::Coins();
    const int clicks = s.f.Cues(SoundType::BtnClick);
    const int32_t price = pc.shop->Of(PlayerWeapon::Melee).price;
    // Capturing starts after the grid has been filled, so the warning must come from the refused
    // attempts.
    engine::LogCapture log;
    // These calls go straight to the controller and bypass the locked buttons, so each way of
    // buying has to refuse by itself: paid melee, paid projectile, video and free.
    s.Buy(false);
    s.Buy(true);
    pc.SpawnWithVideo(false);
    pc.SpawnMeleeToy(false);
    EXPECT_EQ(core::GameData::Coins(), coins);
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Melee).spawnedCount, 2);
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Projectile).spawnedCount, 1);
    EXPECT_EQ(pc.shop->Of(PlayerWeapon::Melee).price, price);
    EXPECT_EQ(pc.PlayerObjects.size(), 3u);
    EXPECT_TRUE(s.RewardedRequests().empty()) << "no video for a unit without a cell";
    EXPECT_EQ(s.f.Announced("bought").size(), 3u) << "a refused purchase is no purchase";
    EXPECT_EQ(s.f.Cues(SoundType::BtnClick), clicks);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "full"));
}

TEST(PlayerControllerFullGrid, RestoredFullGridLocksTheButtonsAtOnce) {
    std::map<std::string, int32_t> save = {{"Tutorial", 1}, {"Coins", Plenty}};
    for (int i = 0; i < 3; ++i) {
        // Level 0 is a real unit, not an empty cell, so these three entries fill the grid.
        save["Grid_Cell_" + std::to_string(i)] = 0;
    }
    Shop s(save, 3);
    s.Open();
    EXPECT_EQ(s.f.controller->PlayerObjects.size(), 3u);
    // Nothing has been bought yet, so the opening step itself must lock the buttons after
    // restoring the units.
    EXPECT_EQ(s.Usability(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(s.Showing(), (std::vector<bool>{true, true, false, false}))
        << "still priced, just locked";
}

}  // namespace
}  // namespace battletest
