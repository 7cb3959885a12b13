/*
 * Checks the saved game values: their defaults, the coin balance kept in memory after its first
 * read, the short number format, and the exit date and time. GameData and the exit classes are
 * called without being given a world, yet they work on the store of the one that is current, so
 * the fixture creates a World before each test body. The Sortrn tests need no world.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "core/ExitDate.h"
#include "core/ExitTime.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/World.h"

using core::GameData;

namespace {

struct GameDataTest : ::testing::Test {
    engine::World world;
};

TEST_F(GameDataTest, FreshInstallDefaults) {
    EXPECT_EQ(GameData::Coins(), 0);
    EXPECT_EQ(GameData::LevelNo(), 0);
    EXPECT_EQ(GameData::VisibleLevelId(), 0);
    EXPECT_EQ(GameData::Tutorial(), 0);
    EXPECT_EQ(GameData::Vibration(), 1);
    EXPECT_EQ(GameData::SoundVolume(), 1);
    EXPECT_EQ(GameData::RemoveAds(), 0);
    EXPECT_EQ(GameData::HighestSpawnedAvailable(), 0);
    EXPECT_FALSE(world.Prefs().HasKey("Coins")) << "reading a default writes nothing";
}

TEST_F(GameDataTest, NegativeCoinsAreStoredAsZero) {
    GameData::SetCoins(500);
    GameData::SetCoins(-300);
    // The fallback of 99 would show up if the key had been left unwritten, so this proves that a
    // zero was stored.
    EXPECT_EQ(world.Prefs().GetInt("Coins", 99), 0);
    EXPECT_EQ(GameData::Coins(), 0);
}

TEST_F(GameDataTest, CoinsAreReadFromTheStoreOncePerRun) {
    // The process id keeps test processes running at the same time off each other's save, and the
    // removal below clears a file left by an earlier run with the same id.
    const std::filesystem::path save = std::filesystem::path(::testing::TempDir()) /
                                       ("toyfront_coins_" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(save);
    ASSERT_TRUE(world.Prefs().Open(save.string()));
    world.Prefs().SetInt("Coins", 40);
    EXPECT_EQ(GameData::Coins(), 40);
    world.Prefs().SetInt("Coins", 9000);  // behind the setter's back
    EXPECT_EQ(GameData::Coins(), 40);
    GameData::SetCoins(41);
    EXPECT_EQ(GameData::Coins(), 41);
    // Has to come before the second world opens the file, which can only read what has been
    // written to it.
    world.Prefs().Commit();
    {
        engine::World next;  // the next run, on the same save
        ASSERT_TRUE(next.Prefs().Open(save.string()));
        EXPECT_EQ(GameData::Coins(), 41);
    }
    std::filesystem::remove(save);
}

TEST(Sortrn, ShortFormsAtTheThresholds) {
    struct Case {
        float value;
        const char* text;
    };
    // One decimal is kept and a trailing .0 is dropped: 1050 is 1.05 thousand and gives 1.1K,
    // while 1049 gives 1K. The unit is chosen before rounding, so 999999 stays in thousands and
    // reads 1000K, not 1M. Negative numbers are not shortened.
    const Case cases[] = {
        {0, "0"},
        {750, "750"},
        {999, "999"},
        {-1500, "-1500"},
        {12.5f, "12.5"},
        {1000, "1K"},
        {1500, "1.5K"},
        {15000, "15K"},
        {22500, "22.5K"},
        {1050, "1.1K"},
        {1049, "1K"},
        {999999, "1000K"},
        {1000000, "1M"},
        {1234567, "1.2M"},
        {67500, "67.5K"},
        {3000000000.0f, "3B"},
        {135000, "135K"},
        {1950000, "2M"},
        {2500000000.0f, "2.5B"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameData::Sortrn(c.value), c.text) << c.value;
    }
}

TEST(Sortrn, IgnoresTheMachineLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because later setlocale calls may overwrite the text the returned pointer
    // refers to.
    std::string saved = old ? old : "C";
    // A locale with a decimal comma, where the machine has one.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        EXPECT_EQ(GameData::Sortrn(22500), "22.5K");
        EXPECT_EQ(GameData::Sortrn(12.5f), "12.5");
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(GameDataTest, ExitKeysDefaultToNowAndStoreWhatIsWritten) {
    core::LocalClock::SetSource([] {
        std::tm t{};
        // tm counts months from 0, while ExitDate counts from 1, so 11 here is read back as 12.
        t.tm_mon = 11;  // December
        t.tm_mday = 23;
        t.tm_hour = 7;
        t.tm_min = 45;
        return t;
    });
    core::ExitDate date;
    core::ExitTime time;
    EXPECT_EQ(date.month(), 12);
    EXPECT_EQ(date.day(), 23);
    EXPECT_EQ(time.hour(), 7);
    EXPECT_EQ(time.minute(), 45);
    date.SetMonth(3);
    time.SetMinute(9);
    EXPECT_EQ(world.Prefs().GetInt("ExitMonth", 0), 3);
    EXPECT_EQ(time.minute(), 9);
    // The clock source is shared by the whole process, so it is cleared to keep this fixed time
    // out of later tests.
    core::LocalClock::SetSource(nullptr);
}

}  // namespace
