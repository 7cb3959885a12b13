/*
 * Checks the coin wallet: it limits the balance to the range from 0 to the largest int32_t, writes
 * it to the store, and announces it only when it changes. Start prepares the store, fetches the
 * current world's wallet and records its announcements. The later tests cover when the wallet
 * reads the store, and that GameData uses the wallet of whichever world is current.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "core/GameData.h"
#include "core/Wallet.h"
#include "engine/World.h"

using core::GameData;
using core::Wallet;

namespace {

constexpr int32_t Max = std::numeric_limits<int32_t>::max();

// The current world's wallet on a store that starts with `stored` coins (none when empty),
// and its announcements.
struct WalletTest : ::testing::Test {
    engine::World world;
    std::vector<int32_t> announced;

    Wallet& Start(std::optional<int32_t> stored) {
        // Written straight to the store before the listener is added, so the starting balance is
        // never among the recorded announcements. The current world is used, not the fixture's
        // member, because a test may have created a newer one.
        if (stored) {
            engine::World::Current().Prefs().SetInt("Coins", *stored);
        }
        Wallet& w = Wallet::Current();
        w.changed.AddListener([this](int32_t coins) { announced.push_back(coins); });
        return w;
    }
};

TEST_F(WalletTest, AnnouncesOnlyWhatChangesTheBalance) {
    struct Case {
        const char* what;
        std::optional<int32_t> stored;
        enum { Set, Add } op;
        int64_t amount;
        int32_t balance;
        bool announced;
    };
    // Limits apply before the comparison with the old balance: setting -1 on an empty wallet gives
    // 0 again and stays silent. Adding 1000 to Max - 10 stops at Max and is announced, but adding
    // to Max changes nothing.
    const Case cases[] = {
        {"set to the stored value", 500, Case::Set, 500, 500, false},
        {"set to another value", 500, Case::Set, 700, 700, true},
        {"set on a fresh install", std::nullopt, Case::Set, 0, 0, false},
        {"set below zero stores zero", 500, Case::Set, -300, 0, true},
        {"set below zero when already empty", 0, Case::Set, -1, 0, false},
        {"add", 500, Case::Add, 250, 750, true},
        {"add nothing", 500, Case::Add, 0, 500, false},
        {"spend more than there is", 500, Case::Add, -900, 0, true},
        {"add past the largest balance", Max - 10, Case::Add, 1000, Max, true},
        {"add to the largest balance", Max, Case::Add, Max, Max, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::World fresh;  // each case on its own save
        announced.clear();
        Wallet& w = Start(c.stored);
        if (c.op == Case::Set) {
            w.Set(static_cast<int32_t>(c.amount));
        } else {
            w.Add(c.amount);
        }
        EXPECT_EQ(w.Coins(), c.balance);
        // The fallback of -1 is no possible balance, so a missing key fails here. Setting 0 on a
        // fresh install must therefore write the key even though nothing is announced.
        EXPECT_EQ(fresh.Prefs().GetInt("Coins", -1), c.balance) << "written through";
        EXPECT_EQ(announced,
                  c.announced ? std::vector<int32_t>{c.balance} : std::vector<int32_t>{});
    }
}

TEST_F(WalletTest, PeekingLeavesTheStoreToBeReadLater) {
    Wallet& w = Start(40);
    // Peek reads the store without keeping the value, which is why the change to 90 below is still
    // seen. Once Coins has read it, both calls answer from the wallet and the later 5 goes
    // unnoticed.
    EXPECT_EQ(w.Peek(), 40);
    world.Prefs().SetInt("Coins", 90);  // behind the wallet's back, before it read the store
    EXPECT_EQ(w.Peek(), 90);
    EXPECT_EQ(w.Coins(), 90) << "the first read fills the wallet";
    world.Prefs().SetInt("Coins", 5);
    EXPECT_EQ(w.Coins(), 90);
    EXPECT_EQ(w.Peek(), 90);
}

TEST_F(WalletTest, GameDataGoesThroughTheCurrentWorldsWallet) {
    Start(100);
    GameData::SetCoins(GameData::Coins() + 50);
    EXPECT_EQ(announced, std::vector<int32_t>{150});
    EXPECT_EQ(GameData::PeekCoins(), 150);
    {
        engine::World other;
        EXPECT_EQ(GameData::Coins(), 0) << "another world has its own save and wallet";
        // This change belongs to the inner world's wallet, so the listener on the outer one must
        // not hear it; the list checked at the end still holds only 150.
        GameData::SetCoins(9);
    }
    EXPECT_EQ(GameData::Coins(), 150);
    EXPECT_EQ(announced, std::vector<int32_t>{150});
}

}  // namespace
