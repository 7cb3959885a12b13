/*
 * Checks the decisions of the simulated players without running a game. Each test fills in a
 * BotView, hands it to Next and compares the returned command as text. Nothing carries the command
 * out, so a test edits the view itself to show what the game would look like afterwards.
 * GreedyBot's rules are covered case by case; AdsBot and CautiousBot are tested where they differ
 * from it.
 */
#include "app/sim/GreedyBot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sim/AdsBot.h"
#include "app/sim/BotCatalogue.h"
#include "app/sim/CautiousBot.h"

namespace {

using app::ScriptCommand;
using Kind = ScriptCommand::Kind;
using sim::BotView;

// The main menu of a level after the army's first frame: both buy buttons and the battle
// button can be pressed, nine free cells.
BotView MainMenu() {
    // The coins pay for three units at these prices, so a test that wants no purchase must lower
    // the coins, switch the buttons off or fill the grid.
    BotView v;
    v.screens = {"MainMenuScreen"};
    v.coins = 100000;
    v.meleePrice = 30000;
    v.projectilePrice = 30000;
    v.maxMeleeLevel = 7;
    v.maxProjectileLevel = 7;
    for (int i = 0; i < 9; ++i) {
        v.playerCells.push_back({"Cell_" + std::to_string(i), std::nullopt});
    }
    v.spawnMelee = {true, true};
    v.spawnProjectile = {true, true};
    v.battle = {true, true};
    return v;
}

// `cell` must be 0 to 8 on a MainMenu view. A unit already there is replaced.
void Place(BotView& v, int cell, bool melee, int level) {
    v.playerCells[static_cast<size_t>(cell)].unit = BotView::Unit{melee, level};
}

// Turns a command into its kind and arguments, so that a failed check prints something readable.
// Kinds other than tap, drag and wait come out as "other".
std::string Show(const ScriptCommand& c) {
    std::string out = c.kind == Kind::Tap    ? "tap"
                      : c.kind == Kind::Drag ? "drag"
                      : c.kind == Kind::Wait ? "wait"
                                             : "other";
    for (const std::string& a : c.args) {
        out += " " + a;
    }
    return out;
}

TEST(GreedyBot, MergesFirstThenBuysTheCheaperFamilyThenFights) {
    sim::GreedyBot bot;
    BotView v = MainMenu();
    Place(v, 0, true, 1);
    Place(v, 3, false, 0);
    Place(v, 5, true, 1);
    // The later of an equal pair goes onto the earlier.
    EXPECT_EQ(Show(bot.Next(v)), "drag Cell_5 Cell_0");

    // The view after the merge: cell 5 is empty and cell 0 is one level up. The level 0 projectile
    // unit in cell 3 has no partner, so buying comes next.
    v.playerCells[5].unit.reset();
    v.playerCells[0].unit->level = 2;
    // Equal prices: melee first.
    EXPECT_EQ(Show(bot.Next(v)), "tap SpawnMelee_Btn");
    // Melee at 45000 is now dearer than projectile at 30000, which turns the choice round.
    v.meleePrice = 45000;
    EXPECT_EQ(Show(bot.Next(v)), "tap SpawnProjectile_Btn");
    // Nothing it can pay: the battle.
    v.coins = 20000;
    // 20000 is below both prices, though the buy buttons still read as pressable.
    EXPECT_EQ(Show(bot.Next(v)), "tap Battle_Btn");
}

TEST(GreedyBot, LeavesWhatCannotBeDone) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(BotView&);
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"two units at the top level do not merge, the rest is bought",
         [](BotView& v) {
             // 7 is the top melee level in MainMenu, so this equal pair has nothing to become.
             Place(v, 0, true, 7);
             Place(v, 1, true, 7);
         },
         "tap SpawnMelee_Btn"},
        {"a melee and a projectile unit of one level do not merge",
         [](BotView& v) {
             Place(v, 0, true, 2);
             Place(v, 1, false, 2);
             // With both buy buttons off, a refused merge shows up as the battle tap.
             v.spawnMelee = {};
             v.spawnProjectile = {};
         },
         "tap Battle_Btn"},
        {"a full grid buys nothing",
         [](BotView& v) {
             // Nine different levels leave no equal pair, so neither merging nor buying is
             // possible despite the coins.
             for (int i = 0; i < 9; ++i) {
                 Place(v, i, i % 2 == 0, i);
             }
         },
         "tap Battle_Btn"},
        {"an empty army does not fight",
         [](BotView& v) {
             // The battle button stays pressable here; the empty grid alone must hold the bot
             // back.
             v.coins = 0;
             v.spawnMelee = {};
             v.spawnProjectile = {};
         },
         "wait"},
        {"a merge under way holds the grid",
         [](BotView& v) {
             // An equal pair and enough coins are both present, yet the bot must neither merge,
             // buy nor fight.
             v.allowMerge = false;
             Place(v, 0, true, 1);
             Place(v, 1, true, 1);
         },
         "wait"},
        {"before the army's first frame there are no prices and no saved units yet",
         [](BotView& v) {
             // A price of 0 means not known yet, not free.
             v.meleePrice = 0;
             v.projectilePrice = 0;
         },
         "wait"},
        {"a greedy player never asks for a video",
         [](BotView& v) {
             // The free buttons are the tempting part: they can be pressed, and the bot must still
             // choose the battle.
             v.coins = 0;
             Place(v, 0, true, 0);
             v.spawnMelee = {};
             v.spawnProjectile = {};
             v.freeSpawnMelee = {true, true};
             v.freeSpawnProjectile = {true, true};
         },
         "tap Battle_Btn"},
        {"the star panel is rated before anything else", [](BotView& v) { v.ratingShown = true; },
         "tap Star_3"},
        {"then sent",
         [](BotView& v) {
             v.ratingShown = true;
             v.ratingSubmit = true;
         },
         "tap RateSubmit"},
        {"the tutorial's steps are followed: buy",
         [](BotView& v) {
             v.tutorialStep = "buy";
             Place(v, 0, true, 0);
         },
         "tap SpawnMelee_Btn"},
        {"merge",
         [](BotView& v) {
             v.tutorialStep = "merge";
             Place(v, 0, true, 0);
             Place(v, 1, true, 0);
         },
         "drag Cell_1 Cell_0"},
        {"battle, with coins to spend",
         [](BotView& v) {
             // Without the tutorial step this view would lead to a purchase, as 100000 coins and
             // free cells are at hand.
             v.tutorialStep = "battle";
             Place(v, 0, true, 1);
         },
         "tap Battle_Btn"},
        {"in battle it watches",
         [](BotView& v) {
             v.screens = {"GamePlayScreen"};
             v.fighting = true;
         },
         "wait"},
        {"the new unlock panel is declined",
         [](BotView& v) {
             // Both answers are offered, so the tap shows a preference and not the lack of a
             // choice.
             v.unlockShown = true;
             v.unlockClaim = true;
             v.unlockNoThanks = true;
         },
         "tap NoThanksButton"},
    };
    for (const Case& c : cases) {
        // A new bot and a new view for each case, so that nothing remembered from one case can
        // affect the next.
        sim::GreedyBot bot;
        BotView v = MainMenu();
        c.change(v);
        EXPECT_EQ(Show(bot.Next(v)), c.expected) << c.name;
    }
}

// A level-complete view with the reward showing. The two arguments switch the video button and the
// plain button separately.
BotView Complete(bool videoReady, bool noThanksReady) {
    BotView v;
    v.screens = {"LevelCompleteScreen"};
    v.fighting = true;  // the army stays so on the result screens
    v.rewardShown = true;
    v.rewardVideo = {videoReady, videoReady};
    v.rewardNoThanks = {noThanksReady, noThanksReady};
    return v;
}

TEST(GreedyBot, TakesTheRewardPlainlyOnceItCanBePressed) {
    sim::GreedyBot bot;
    // The video could be pressed already, but the bot waits for the plain button.
    EXPECT_EQ(Show(bot.Next(Complete(true, false))), "wait");
    EXPECT_EQ(Show(bot.Next(Complete(true, true))), "tap NoThanks");
    BotView paid = Complete(true, true);
    // Once the reward is paid there is nothing left to press, even with both buttons ready.
    paid.rewardPaid = true;
    EXPECT_EQ(Show(bot.Next(paid)), "wait");
}

TEST(AdsBot, WatchesEveryVideoOfferedAndFallsBackWhenOneGivesNothing) {
    sim::AdsBot bot;
    ASSERT_EQ(bot.Setup().size(), 1u);
    EXPECT_EQ(bot.Setup()[0].args, (std::vector<std::string>{"rewarded", "earn"}));

    // 10000 coins are below either price and the buy buttons are off, which leaves the free spawns
    // as the way to a new unit.
    BotView v = MainMenu();
    v.coins = 10000;
    Place(v, 0, true, 0);
    v.spawnMelee = {};
    v.spawnProjectile = {};
    v.freeSpawnMelee = {true, true};
    v.freeSpawnProjectile = {true, true};
    EXPECT_EQ(Show(bot.Next(v)), "tap FreeSpawnMelee_Btn");
    // The same view gives a different answer the second time: this bot remembers what it tapped.
    // The order of the calls below therefore matters.
    EXPECT_EQ(Show(bot.Next(v)), "wait") << "the video plays";

    BotView unlock = MainMenu();
    unlock.unlockShown = true;
    unlock.unlockClaim = true;
    unlock.unlockNoThanks = true;
    EXPECT_EQ(Show(bot.Next(unlock)), "tap ClaimButton");
    EXPECT_EQ(Show(bot.Next(unlock)), "wait") << "the video plays";
    // The evolved character comes with the reward and holds the game until it is closed
    // through its own button, whatever is under it.
    BotView evolved = MainMenu();
    evolved.unlockUpgradedView = true;
    EXPECT_EQ(Show(bot.Next(evolved)), "tap CloseUpgradedView");

    // The multiplier's video once; if it paid nothing the plain reward is taken.
    EXPECT_EQ(Show(bot.Next(Complete(true, true))), "tap RewardBtn");
    // Three identical views walk through the memory: tap the video, wait for it, then settle for
    // the plain reward.
    EXPECT_EQ(Show(bot.Next(Complete(true, true))), "wait");
    EXPECT_EQ(Show(bot.Next(Complete(true, true))), "tap NoThanks");
    // The next level's screen is answered afresh.
    EXPECT_EQ(Show(bot.Next(MainMenu())), "tap SpawnMelee_Btn");
    // Seeing the main menu in between cleared that memory, so the video is tried again.
    EXPECT_EQ(Show(bot.Next(Complete(true, true))), "tap RewardBtn");
}

TEST(CautiousBot, KeepsAReserveOfOnePriceButNeverFightsEmptyHanded) {
    sim::CautiousBot bot;
    BotView v = MainMenu();
    // Buying at 30000 would leave 29999, one coin short of the next price. At 60000 it leaves
    // exactly 30000, which is enough.
    v.coins = 59999;
    // With projectile units out of reach, melee is the one purchase to decide on.
    v.spawnProjectile = {};
    EXPECT_EQ(Show(bot.Next(v)), "tap SpawnMelee_Btn") << "nothing on the grid yet";
    Place(v, 0, true, 0);
    EXPECT_EQ(Show(bot.Next(v)), "tap Battle_Btn") << "30 000 would leave less than a price";
    v.coins = 60000;
    EXPECT_EQ(Show(bot.Next(v)), "tap SpawnMelee_Btn");
}

TEST(BotCatalogue, MakesEveryBotItNamesUnderThatName) {
    for (const std::string& name : sim::BotCatalogue::Names()) {
        auto bot = sim::BotCatalogue::Make(name);
        ASSERT_NE(bot, nullptr) << name;
        EXPECT_EQ(bot->Name(), name);
    }
    // Names are matched with their case, and an unknown one gives null.
    EXPECT_EQ(sim::BotCatalogue::Make("Greedy"), nullptr);
}

}  // namespace
