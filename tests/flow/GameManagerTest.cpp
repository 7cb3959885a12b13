/*
 * Runs whole game sessions without a window and checks how the level flow switches screens, what
 * it saves, and which ads and analytics events it asks for. Game starts a session from a given
 * save; a test then calls GameManager or raises the battle referee's events, steps the host at 60
 * frames a second, and reads back prefs, labels and logs. Each scene load replaces the
 * GameManager, so it has to be fetched again after a reload. Since many results come after a
 * delay, the tests look just before and just after the moment it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../support/AdProbe.h"
#include "../support/ShippedData.h"
#include "app/GameSession.h"
#include "battle/ArmyShop.h"
#include "battle/BattleReferee.h"
#include "battle/PlayerController.h"
#include "content/GameContent.h"
#include "core/GameData.h"
#include "core/LocalClock.h"
#include "engine/EventRecorder.h"
#include "engine/HeadlessHost.h"
#include "engine/PrefStore.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/Text.h"
#include "flow/GameManager.h"
#include "monetization/FakeRating.h"
#include "platform/AnalyticsEvent.h"
#include "services/SceneFader.h"
#include "services/SoundManager.h"
#include "ui/KeyBar.h"
#include "ui/Tutorial_Control.h"
#include "ui/UI_XRewardPanel.h"

namespace {

using core::GameData;
using flow::GameManager;
using Lines = std::vector<std::string>;

// One run of the game headless on the gameplay scene, from a save that already holds `save`.
// `prepare` runs in the run's world before its scene is built.
struct Game {
    // The order of the steps matters. Records are switched on first so that the requests of the
    // first load are caught, then the save and `prepare` take effect, and only then does Start
    // build the scene that reads them.
    explicit Game(std::shared_ptr<const content::GameContent> content,
                  const std::map<std::string, int32_t>& save = {}, uint64_t seed = 0,
                  std::string prefsPath = "", const std::function<void()>& prepare = {})
        : session(std::move(content), {std::move(prefsPath), "", seed}), host(session.World()) {
        session.KeepRecords();
        // With an empty map nothing is written, so the session starts from whatever the file at
        // `prefsPath` holds. The reward test relies on this for its second and third start.
        for (const auto& [key, value] : save) {
            session.World().Prefs().SetInt(key, value);
        }
        if (prepare) {
            prepare();
        }
        session.Start(false);
    }

    // Looks the controller up at each call, so after a reload it gives the new scene's one. It
    // needs a loaded scene, as the instance is dereferenced unchecked.
    GameManager& gm() { return *GameManager::Instance; }
    engine::PrefStore& prefs() { return session.World().Prefs(); }
    // The stored value; -999 when the key is absent.
    int Pref(const char* key) { return prefs().GetInt(key, -999); }
    void Frames(int n) { host.StepFrames(n); }
    // Steps until the scene has been loaded again (at most `limit` frames); the frames taken.
    int FramesUntilReload(int limit) {
        // A Ref turns false once its object is destroyed, so the end of the old controller marks
        // the load. A plain pointer would go on looking set.
        engine::Ref<GameManager> before = GameManager::Instance;
        for (int i = 1; i <= limit; ++i) {
            host.StepFrame();
            if (!before) {
                return i;
            }
        }
        // Negative, so that a load which never came fails a test's lower bound on the frame count.
        return -1;
    }

    // Lists every active one of the five screens in a fixed order. Comparing with a single name
    // therefore also proves that the other four are hidden.
    std::vector<std::string> ActiveScreens() {
        std::vector<std::string> out;
        for (auto* r : {&gm().MainMenuScreen, &gm().GamePlayScreen, &gm().LevelCompleteScreen,
                        &gm().FailScreen, &gm().ShopPanel}) {
            if (r->Get()->ActiveSelf()) {
                out.push_back(r->Get()->Name());
            }
        }
        return out;
    }
    // Ad requests as "kind placement shown|hidden", in order.
    Lines Ads(bool withBanners = false) {
        // Each scene load asks for a banner, so banners are left out unless wanted, and the usual
        // checks see the other ads alone.
        return testsupport::AdLines(session.Ads().Requests(), withBanners);
    }
    // Analytics events as the JSON lines the game writes.
    Lines Events() {
        // Whole lines are compared, so one check covers the kind, the level name and the order of
        // the events.
        Lines out;
        for (const platform::AnalyticsEvent& e : session.AnalyticsLog()->Events()) {
            out.push_back(e.ToJsonLine());
        }
        return out;
    }
    bool ConfettiShown() { return gm().FinishConfiti->GetSceneObject().ActiveSelf(); }
    bool MainCameraShown() { return gm().MainCamera->GetSceneObject().ActiveSelf(); }

    app::GameSession session;
    engine::HeadlessHost host;
};

// Index of the one active arena, -1 if none or several are active.
int ShownArena(GameManager& gm) {
    int shown = -1;
    for (size_t i = 0; i < gm.AllLevels.size(); ++i) {
        if (gm.AllLevels[i]->ActiveSelf()) {
            // A second active arena gives the same answer as none, so a match with an index also
            // proves that the rest are hidden.
            if (shown != -1) {
                return -1;
            }
            shown = static_cast<int>(i);
        }
    }
    return shown;
}

// One entry per dot in list order, so a comparison checks the number of dots as well as which are
// lit.
std::vector<bool> LitDots(GameManager& gm) {
    std::vector<bool> out;
    for (const auto& dot : gm.levelDots) {
        out.push_back(dot->ActiveSelf());
    }
    return out;
}

// Builds the exact line expected in the log. Level names count from one: a VisibleLevelId of 4 is
// reported as LVL_5.
std::string Custom(const std::string& level, const std::string& word) {
    return R"({"type":"custom","category":"GameData","values":[")" + level + R"(",")" + word +
           R"("]})";
}

// Every start, completion and failure is reported twice, first as the custom event and then as
// this one, so tests list the two in that order.
std::string Progression(const std::string& status, const std::string& level) {
    return R"({"type":"progression","status":")" + status + R"(","level":")" + level + R"("})";
}

// ---- First load ----

TEST(GameManagerLoad, FreshInstallStartsInPreparation) {
    auto content = testsupport::ShippedContent();
    ASSERT_TRUE(content);
    // The session is built by hand here so that stale static values can be planted between its
    // construction and Start.
    app::GameSession session(content, {});
    session.KeepRecords();
    // Leftovers of an earlier level in this process must not survive the reset.
    GameData::CoinsCollected = 77;
    GameData::IsLvlComplete = true;
    session.Start(false);

    GameManager& gm = *GameManager::Instance;
    EXPECT_EQ(GameData::LevelNo(), 0);
    EXPECT_EQ(GameData::VisibleLevelId(), 0);
    EXPECT_TRUE(gm.MainMenuScreen->ActiveSelf());
    EXPECT_FALSE(gm.GamePlayScreen->ActiveSelf());
    EXPECT_FALSE(gm.LevelCompleteScreen->ActiveSelf());
    EXPECT_FALSE(gm.FailScreen->ActiveSelf());
    EXPECT_FALSE(gm.ShopPanel->ActiveSelf());
    EXPECT_TRUE(gm.TouchFeild->ActiveSelf());
    EXPECT_TRUE(gm.SpawnBtnGroup->ActiveInHierarchy());
    EXPECT_TRUE(gm.MMCam->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(gm.GPCam->ActiveSelf());
    EXPECT_FALSE(gm.FinishConfiti->GetSceneObject().ActiveSelf());
    EXPECT_EQ(GameData::CoinsCollected, 0);
    EXPECT_FALSE(GameData::IsLvlComplete);
    EXPECT_EQ(gm.coinsText->text, "0");
    EXPECT_EQ(gm.tutorial->SetupCount(), 1);
    EXPECT_EQ(LitDots(gm), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(ShownArena(gm), 0);
    // The load asks for one banner and nothing else. The size is asserted because the next check
    // indexes the list. No analytics event exists until a battle starts.
    ASSERT_EQ(session.Ads().Requests().size(), 1u);
    EXPECT_EQ(session.Ads().Requests()[0].kind, "banner");
    EXPECT_TRUE(session.AnalyticsLog()->Events().empty());
}

TEST(GameManagerLoad, EveryLoadResetsAndAsksForTheBannerAgain) {
    Game run(testsupport::ShippedContent());
    run.Frames(1);
    // Leaves the main menu, so that the reload has a changed state to put back.
    run.gm().startGame();
    // Held across the reload to show that the old tutorial is destroyed. The new one then counts
    // one setup of its own, not two.
    engine::Ref<ui::Tutorial_Control> firstTutorial = run.gm().tutorial;
    run.session.World().ReloadActiveScene();
    run.Frames(1);
    EXPECT_TRUE(run.gm().tutorial);
    EXPECT_FALSE(firstTutorial) << "the old scene is gone";
    EXPECT_EQ(run.gm().tutorial->SetupCount(), 1);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"MainMenuScreen"});
    // One banner comes from the start and one from the reload. The double space is the empty
    // placement between the kind and the result.
    EXPECT_EQ(run.Ads(true), (Lines{"banner  shown", "banner  shown"}));
}

// ---- Level selection ----

TEST(GameManagerSelection, PastTheEndDrawsOneOfTheLastFiveAtEveryLoad) {
    // Indices run from 0 to 29, so a VisibleLevelId of 30 is the first one past the end. The
    // stored LevelNo of 3 must then give way to a draw from the last five records.
    auto content = testsupport::ShippedContent();
    ASSERT_EQ(content->levels.size(), 30u);
    std::set<int> drawn;
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        Game run(content, {{"VisibleLevelId", 30}, {"LevelNo", 3}}, seed);
        drawn.insert(run.Pref("LevelNo"));
        EXPECT_EQ(run.Pref("VisibleLevelId"), 30) << "the shown level keeps counting";
    }
    // Equality proves two things: no draw falls outside 25 to 29, and each of the five does come
    // up. The seeds are fixed, so the outcome is the same on every run.
    EXPECT_EQ(drawn, (std::set<int>{25, 26, 27, 28, 29}));
}

TEST(GameManagerSelection, CompletingTheLastRecordMovesPastTheEnd) {
    Game run(testsupport::ShippedContent(), {{"VisibleLevelId", 29}, {"LevelNo", 29}}, 3);
    EXPECT_EQ(run.Pref("LevelNo"), 29) << "inside the list nothing is drawn";
    run.Frames(1);
    run.gm().LvlComplete();
    // Just past the 6.5 seconds after which the complete screen comes. LevelNo then stands at 30,
    // which is no valid index, until the next load draws a new one.
    run.host.AdvanceSeconds(6.6);
    EXPECT_EQ(run.Pref("LevelNo"), 30);
    EXPECT_EQ(run.Pref("VisibleLevelId"), 30);
    std::set<int> drawn;
    // All the reloads happen in one session, so the draws differ because the random sequence moves
    // on, not because of a new seed.
    for (int load = 0; load < 40; ++load) {
        run.session.World().ReloadActiveScene();
        run.Frames(1);
        int index = run.Pref("LevelNo");
        EXPECT_GE(index, 25);
        EXPECT_LE(index, 29);
        drawn.insert(index);
    }
    EXPECT_GT(drawn.size(), 1u) << "a retry past the end is drawn anew";
    EXPECT_EQ(run.Pref("VisibleLevelId"), 30);
}

TEST(GameManagerSelection, ShortListsDrawBelowZeroAndClampOnRead) {
    auto content = testsupport::LoadShippedContent();
    // With three records, the last five start at 3 - 5 = -2, so a draw can be negative. Both -2
    // and -1 are read as record 0, which makes that record the likeliest.
    content->levels.resize(3);
    std::set<int> played;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Game run(content, {{"VisibleLevelId", 3}}, seed);
        // The draw lies in [-2, 3); the army reset may already have clamped it.
        int drawn = run.Pref("LevelNo");
        EXPECT_GE(drawn, -2);
        EXPECT_LE(drawn, 2);
        int expected = std::max(drawn, 0);
        // Comparing addresses proves that this very record is in play, not one with equal values.
        // The call also stores the clamped index, which the next check depends on.
        EXPECT_EQ(&run.gm().CurrentLevel(), &run.gm().Levels[static_cast<size_t>(expected)]);
        EXPECT_EQ(run.Pref("LevelNo"), expected);
        played.insert(expected);
    }
    EXPECT_EQ(played, (std::set<int>{0, 1, 2}));
}

TEST(GameManagerSelection, CurrentLevelClampsTheStoredIndexAndStoresIt) {
    struct Case {
        int stored;
        int record;
    };
    const Case cases[] = {{45, 29}, {30, 29}, {29, 29}, {0, 0}, {-4, 0}, {12, 12}};
    auto content = testsupport::ShippedContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // VisibleLevelId inside the list, so the selection leaves LevelNo alone.
        Game run(content, {{"VisibleLevelId", 5}, {"LevelNo", c.stored}});
        // Must run before the pref is checked, because reading the level is guaranteed to write
        // the clamped index back: 45 becomes 29 and -4 becomes 0.
        const core::LevelProperties& level = run.gm().CurrentLevel();
        EXPECT_EQ(&level, &run.gm().Levels[static_cast<size_t>(c.record)]);
        EXPECT_EQ(run.Pref("LevelNo"), c.record);
    }
}

TEST(GameManagerSelection, DevelopmentStartHonoursTheTestSwitch) {
    auto content = testsupport::LoadShippedContent();
    content->canTest = true;
    // Counts from one, like the level names: 7 selects record 6 and is reported as LVL_7.
    content->levelId = 7;
    // Gives a function for Game's `prepare`, so the flag is set before the scene is built, when
    // the start level is chosen.
    auto build = [](bool development) {
        return [development] { GameManager::IsDevelopmentBuild = development; };
    };

    {
        Game run(content, {{"VisibleLevelId", 2}, {"LevelNo", 2}}, 0, "", build(true));
        EXPECT_EQ(run.Pref("LevelNo"), 6);
        EXPECT_EQ(run.Pref("VisibleLevelId"), 6);
        EXPECT_EQ(&run.gm().CurrentLevel(), &run.gm().Levels[6]);
        run.Frames(1);
        run.gm().startGame();
        EXPECT_EQ(run.Events().front(), Custom("LVL_7", "Start"));
    }
    {
        // The content still asks for level 7, but without the development flag the saved level
        // stays.
        Game run(content, {{"VisibleLevelId", 2}, {"LevelNo", 2}}, 0, "", build(false));
        EXPECT_EQ(run.Pref("LevelNo"), 2) << "release builds ignore CanTest";
        EXPECT_EQ(run.Pref("VisibleLevelId"), 2);
    }
}

// ---- Arena and dots ----

TEST(GameManagerDecoration, ArenaEveryTenthLevelCyclingThroughTheList) {
    struct Case {
        int visible;
        int arena;
    };
    // Three arenas: 30 is k = 3 reduced by 3; 31 is no multiple of ten.
    const Case cases[] = {{0, 0},  {1, 0},  {9, 0},  {10, 1}, {11, 0}, {20, 2},
                          {30, 0}, {31, 0}, {40, 1}, {50, 2}, {60, 0}};
    auto content = testsupport::ShippedContent();
    ASSERT_EQ(content->arenas.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible);
        // LevelNo is kept within the 30 records, so only the visible number varies beyond them.
        // Multiples of ten pick arena (visible / 10) % 3, so 50 gives 5 % 3 = 2; other numbers
        // show arena 0.
        Game run(content, {{"VisibleLevelId", c.visible}, {"LevelNo", std::min(c.visible, 29)}});
        EXPECT_EQ(ShownArena(run.gm()), c.arena);
    }
}

TEST(GameManagerDecoration, DotsLightUpToVisibleLevelModuloTheirCount) {
    struct Case {
        size_t dots;
        int visible;
        std::vector<bool> lit;
    };
    // The last lit dot is visible % dots, and all before it are lit too. Level 7 with five dots
    // gives 2 and so three lit; with four dots it gives 3 and lights all.
    const Case cases[] = {
        {5, 0, {true, false, false, false, false}}, {5, 2, {true, true, true, false, false}},
        {5, 4, {true, true, true, true, true}},     {5, 5, {true, false, false, false, false}},
        {5, 7, {true, true, true, false, false}},   {4, 7, {true, true, true, true}},
        {4, 4, {true, false, false, false}},        {4, 30, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dots) + " dots, visible " + std::to_string(c.visible));
        auto content = testsupport::LoadShippedContent();
        // The scene builds one dot per name, so a shorter list gives fewer dots. The content is
        // loaded afresh for each case because it is changed here.
        content->levelDotNames.resize(c.dots);
        Game run(content, {{"VisibleLevelId", c.visible}, {"LevelNo", std::min(c.visible, 29)}});
        EXPECT_EQ(LitDots(run.gm()), c.lit);
    }
}

TEST(GameManagerDecoration, KeyIconsShowAtMostThree) {
    struct Case {
        int keys;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {0, {false, false, false}},
        {1, {true, false, false}},
        {2, {true, true, false}},
        {5, {true, true, true}},
    };
    Game run(testsupport::ShippedContent());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        run.gm().SetKeys(c.keys);
        // The stored count is not capped, only the icons are: five keys are saved as 5 while three
        // icons show.
        EXPECT_EQ(run.Pref("KeyVal"), c.keys);
        EXPECT_EQ(run.gm().Keys(), c.keys);
        std::vector<bool> shown;
        for (const auto& icon : run.gm().m_Keybar->keys) {
            shown.push_back(icon->ActiveSelf());
        }
        EXPECT_EQ(shown, c.shown);
    }
}

// ---- Battle start and results ----

TEST(GameManagerFlow, StartGameSwitchesToBattleAndReportsTheShownLevel) {
    // VisibleLevelId 4 is the fifth level, hence LVL_5 in both events.
    Game run(testsupport::ShippedContent(), {{"VisibleLevelId", 4}, {"LevelNo", 4}});
    run.Frames(1);
    run.gm().startGame();
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
    EXPECT_FALSE(run.gm().MMCam->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(run.gm().GPCam->ActiveSelf());
    EXPECT_EQ(run.Events(), (Lines{Custom("LVL_5", "Start"), Progression("start", "LVL_5")}));
}

TEST(GameManagerFlow, VictoryConfettiAfterOneSecondAndScreenAfterSixAndAHalf) {
    Game run(testsupport::ShippedContent());
    run.Frames(1);
    run.gm().startGame();
    // Attached after the battle has started, so the count taken below covers only earlier requests
    // and the very next one must be the victory sound.
    engine::EventRecorder<services::SoundManager::Cue> requests(*services::SoundManager::Instance,
                                                                &services::SoundManager::requested);
    const auto& sounds = requests.Values();
    size_t before = sounds.size();
    run.gm().LvlComplete();
    ASSERT_EQ(sounds.size(), before + 1) << "the victory sound is asked for at once";
    EXPECT_EQ(sounds.back().type, services::SoundType::Sucess);
    EXPECT_FLOAT_EQ(sounds.back().volume, 0.7f);

    run.Frames(59);
    EXPECT_FALSE(run.ConfettiShown());
    run.Frames(1);  // 1 s
    EXPECT_TRUE(run.ConfettiShown());

    // Brings the total to 389 frames, one short of the 390 that make 6.5 seconds.
    run.Frames(389 - 60);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
    EXPECT_FALSE(GameData::IsLvlComplete);
    EXPECT_EQ(run.Events().size(), 2u) << "only the start so far";
    run.Frames(1);  // 6.5 s
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"LevelCompleteScreen"});
    EXPECT_FALSE(run.gm().TouchFeild->ActiveSelf());
    EXPECT_FALSE(run.MainCameraShown());
    EXPECT_TRUE(GameData::IsLvlComplete);
    EXPECT_EQ(run.Pref("LevelNo"), 1);
    EXPECT_EQ(run.Pref("VisibleLevelId"), 1);
}

// The level is won when the last enemy dies, not when its screen comes: the counters and the
// earnings owed are saved at that moment, while the screens keep their delays.
TEST(GameManagerFlow, VictorySavesTheProgressAtOnce) {
    Game run(testsupport::ShippedContent(), {{"VisibleLevelId", 3}, {"LevelNo", 3}});
    run.Frames(1);
    run.gm().startGame();
    // Set after the load, which puts the collected coins back to 0.
    GameData::CoinsCollected = 42000;
    run.gm().LvlComplete();
    // No frame has been stepped since the victory, so these values must have been saved within the
    // call itself.
    EXPECT_EQ(run.Pref("LevelNo"), 4);
    EXPECT_EQ(run.Pref("VisibleLevelId"), 4);
    EXPECT_EQ(run.Pref("UnpaidReward"), 42000);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
    run.host.AdvanceSeconds(6.6);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"LevelCompleteScreen"});
    // Raised from 3 to 4 at the victory, the counters must not move again when the screen appears.
    EXPECT_EQ(run.Pref("LevelNo"), 4) << "raised once";
    EXPECT_EQ(run.Pref("VisibleLevelId"), 4);
    EXPECT_EQ(run.Events().back(), Progression("complete", "LVL_4"));
}

// A save at the largest level number: the numbers reported and stored stop there instead of
// wrapping round to negative ones.
TEST(GameManagerFlow, LevelNumbersStopAtTheLargestValue) {
    const int32_t top = std::numeric_limits<int32_t>::max();
    const std::string name = "LVL_" + std::to_string(top);
    auto content = testsupport::ShippedContent();
    {
        // The visible number is far past the end of the list, so the load replaces the 27 with a
        // draw.
        Game run(content, {{"VisibleLevelId", top}, {"LevelNo", 27}});
        run.Frames(1);
        run.gm().startGame();
        run.gm().LvlComplete();
        run.host.AdvanceSeconds(6.6);
        EXPECT_EQ(run.Pref("VisibleLevelId"), top);
        // The draw lies between 25 and 29, and the victory adds one, so 26 is the least it can be.
        EXPECT_GE(run.Pref("LevelNo"), 26) << "one past the drawn record";
        EXPECT_EQ(run.Events(), (Lines{Custom(name, "Start"), Progression("start", name),
                                       Custom(name, "Complete"), Progression("complete", name)}));
    }
    {
        Game run(content, {{"VisibleLevelId", top}});
        run.Frames(1);
        // A failure also reports the visible number plus one, so it needs the same limit as a
        // victory.
        run.gm().LvlFail();
        run.host.AdvanceSeconds(4.1);
        EXPECT_EQ(run.Events(), (Lines{Custom(name, "Fail"), Progression("fail", name)}));
    }
}

TEST(GameManagerFlow, CompletionReportsTheRaisedLevelAndGatesTheInterstitial) {
    struct Case {
        int visible;
        const char* name;
        bool interstitial;
    };
    const Case cases[] = {{0, "LVL_1", false}, {1, "LVL_2", true}, {12, "LVL_13", true}};
    auto content = testsupport::ShippedContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game run(content, {{"VisibleLevelId", c.visible}, {"LevelNo", c.visible}});
        run.Frames(1);
        run.gm().LvlComplete();
        // Waits out the delay before the screen, then the ad's loading time, with a little to
        // spare, so that the ad has been shown when the list is read.
        run.host.AdvanceSeconds(6.5 + content->adLoadingDuration + 0.2);
        EXPECT_EQ(run.Pref("LevelNo"), c.visible + 1);
        EXPECT_EQ(run.Pref("VisibleLevelId"), c.visible + 1);
        EXPECT_EQ(run.Events(),
                  (Lines{Custom(c.name, "Complete"), Progression("complete", c.name)}));
        Lines expected;
        // Completing the very first level shows no ad; from the second level on there is one.
        if (c.interstitial) {
            expected.push_back("interstitial Level_Complete shown");
        }
        EXPECT_EQ(run.Ads(), expected);
    }
}

TEST(GameManagerFlow, DefeatShowsTheFailScreenAfterFourSecondsAndKeepsTheLevel) {
    auto content = testsupport::ShippedContent();
    Game run(content, {{"VisibleLevelId", 6}, {"LevelNo", 6}});
    run.Frames(1);
    run.gm().startGame();
    // Drops the two start events, so that whatever is in the log later comes from the defeat.
    run.session.AnalyticsLog()->Clear();
    run.gm().LvlFail();

    engine::EventRecorder<services::SoundManager::Cue> requests(*services::SoundManager::Instance,
                                                                &services::SoundManager::requested);
    const auto& sounds = requests.Values();
    // Counts only the fail cue, as other sounds may be requested during the wait.
    auto failSounds = [&] {
        return std::count_if(sounds.begin(), sounds.end(),
                             [](const auto& cue) { return cue.type == services::SoundType::Fail; });
    };

    // Four seconds are 240 frames, so this stops one frame before the screen, the sound, the
    // report and the fail count all arrive together.
    run.Frames(239);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
    EXPECT_FALSE(run.prefs().HasKey("FailCount6"));
    EXPECT_TRUE(run.Events().empty());
    EXPECT_EQ(failSounds(), 0);
    run.Frames(1);  // 4 s
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"FailScreen"});
    EXPECT_FALSE(run.gm().TouchFeild->ActiveSelf());
    EXPECT_FALSE(run.MainCameraShown());
    // The first failure stores 2 and the next one 3, so the number saved is that of the attempt to
    // come.
    EXPECT_EQ(run.Pref("FailCount6"), 2);
    EXPECT_EQ(run.Pref("LevelNo"), 6);
    EXPECT_EQ(run.Pref("VisibleLevelId"), 6);
    EXPECT_FALSE(GameData::IsLvlComplete);
    EXPECT_EQ(run.Events(), (Lines{Custom("LVL_7", "Fail"), Progression("fail", "LVL_7")}));
    EXPECT_EQ(failSounds(), 1);
    EXPECT_EQ(sounds.back().type, services::SoundType::Fail);
    EXPECT_FLOAT_EQ(sounds.back().volume, 1.0f);

    run.host.AdvanceSeconds(content->adLoadingDuration + 0.2);
    EXPECT_EQ(run.Ads(), (Lines{"interstitial Level_Fail shown"}));

    // The next attempt at the same level counts on.
    run.session.World().ReloadActiveScene();
    run.Frames(1);
    run.gm().LvlFail();
    run.host.AdvanceSeconds(4.0);
    EXPECT_EQ(run.Pref("FailCount6"), 3);
    EXPECT_EQ(run.Pref("LevelNo"), 6);
}

// The flow follows what the battle announces: its start, and each result once per
// announcement, with the level's counters moving only after a victory.
TEST(GameManagerFlow, FollowsTheBattlesStartAndResult) {
    struct Case {
        battle::PlayerType winner;
        double screenAfter;
        const char* screen;
        int levelNo;
    };
    const Case cases[] = {{battle::PlayerType::Player, 6.5, "LevelCompleteScreen", 3},
                          {battle::PlayerType::AI, 4.0, "FailScreen", 2}};
    auto content = testsupport::ShippedContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Game run(content, {{"VisibleLevelId", 2}, {"LevelNo", 2}, {"Tutorial", 1}});
        run.Frames(1);
        // Events are raised on the referee by hand, so no battle has to be fought. It has to be
        // fetched after the scene is loaded, as the player controller holds it.
        battle::BattleReferee& referee = *battle::PlayerController::instance->referee;
        referee.OnBattleStarted.Invoke();
        EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
        EXPECT_EQ(run.Events().front(), Custom("LVL_3", "Start"));

        referee.OnBattleEnded.Invoke({c.winner, 30000});
        // The two steps stop 0.05 seconds before and after the delay, which pins the moment of the
        // switch to a tenth of a second.
        run.host.AdvanceSeconds(c.screenAfter - 0.05);
        EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"GamePlayScreen"});
        run.host.AdvanceSeconds(0.1);
        EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{c.screen});
        EXPECT_EQ(run.Pref("LevelNo"), c.levelNo);
    }
}

// The coin label follows the wallet, whoever changes the balance: the shop, the reward panel
// or anything else; the level flow refreshes nothing itself.
TEST(GameManagerCoins, LabelFollowsEveryChangeOfTheBalance) {
    Game run(testsupport::ShippedContent(), {{"Coins", 900}, {"Tutorial", 1}});
    run.Frames(1);
    GameData::SetCoins(45000);
    EXPECT_EQ(run.gm().coinsText->text, "45K");
    battle::PlayerController::instance->SpawnMeleeToy(true);
    ASSERT_EQ(GameData::Coins(), 30000) << "the first unit costs 15K";
    EXPECT_EQ(run.gm().coinsText->text, "30K");

    run.gm().LvlComplete();
    // The screen comes after 6.5 seconds; the rest gives the no-thanks button time to become
    // pressable.
    run.host.AdvanceSeconds(6.5 + 3.6);
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(run.session.World(), "NoThanks"));
    EXPECT_EQ(GameData::Coins(), 30000) << "nothing was earned";
    // A change after the level is over must still reach the label, so this one comes last.
    GameData::SetCoins(60000);
    EXPECT_EQ(run.gm().coinsText->text, "60K");
}

// The level-complete screen's total under its buttons reaches the balance the payment made
// before the scene fades away: it does not leave the player with the old total.
TEST(GameManagerCoins, APaymentBringsTheCompleteScreensTotalToTheNewBalance) {
    Game run(testsupport::ShippedContent(), {{"Coins", 222500}, {"Tutorial", 1}});
    run.Frames(1);
    battle::BattleReferee& referee = *battle::PlayerController::instance->referee;
    referee.OnBattleStarted.Invoke();
    // The coins collected are what the panel pays, so they are set to the same sum as the referee
    // announces.
    GameData::CoinsCollected = 30000;
    referee.OnBattleEnded.Invoke({battle::PlayerType::Player, 30000});
    run.host.AdvanceSeconds(10.0);  // the complete screen, and the no-thanks button grown in
    engine::Ref<engine::Text> total;
    run.session.World().ForEachLiveObject([&total](engine::SceneObject& o) {
        // An inactive object may bear the same name, so only a text that is actually on show is
        // taken.
        if (o.Name() == "CoinsTotal_Text" && o.ActiveInHierarchy()) {
            total = o.GetComponent<engine::Text>();
        }
    });
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text, "222.5K");
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(run.session.World(), "NoThanks"));
    // Long enough for the total to count up from 222,500 to 252,500, yet short of the reload,
    // which would destroy the text.
    run.host.AdvanceSeconds(1.6);
    EXPECT_EQ(GameData::Coins(), 252500);
    ASSERT_TRUE(total) << "the scene reloaded before the total reached the new balance";
    EXPECT_EQ(total->text, "252.5K");
}

TEST(GameManagerFlow, RestartRequestsTheAdAndReloadsThroughTheFader) {
    auto content = testsupport::ShippedContent();
    // The frame numbers below rest on this: one second of fading is 60 frames, both before the
    // load and after it.
    ASSERT_FLOAT_EQ(content->fadeTime, 1.0f);
    Game run(content);
    run.Frames(1);
    run.gm().LvlFail();
    run.host.AdvanceSeconds(4.0);
    ASSERT_TRUE(run.gm().FailScreen->ActiveSelf());
    run.host.AdvanceSeconds(content->adLoadingDuration + 0.2);  // the "Level_Fail" ad is over
    // Also drops the banner of the first load, so that only what the restart causes is left to
    // compare.
    run.session.Ads().ClearRequests();

    engine::Ref<GameManager> failed = GameManager::Instance;
    // A plain pointer is enough here, because the fader is expected to live through the reload.
    // The controller is held by a Ref because it must not.
    services::SceneFader* fader = services::SceneFader::Instance.Get();
    ASSERT_TRUE(fader);
    ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(run.session.World(), "Restart_Btn"));

    int reloadedAfter = run.FramesUntilReload(120);
    EXPECT_GE(reloadedAfter, 59);
    EXPECT_LE(reloadedAfter, 62);
    EXPECT_FALSE(failed);
    ASSERT_TRUE(GameManager::Instance);
    EXPECT_EQ(run.ActiveScreens(), std::vector<std::string>{"MainMenuScreen"});
    EXPECT_EQ(services::SceneFader::Instance.Get(), fader) << "the fader survives the load";
    EXPECT_GT(fader->fadeImage->color.a, 0.9f);

    // Half of the 60 frames leaves the image about half transparent, and 31 more take it past the
    // end.
    run.Frames(30);
    EXPECT_GT(fader->fadeImage->color.a, 0.3f);
    EXPECT_LT(fader->fadeImage->color.a, 0.7f);
    run.Frames(31);
    EXPECT_LE(fader->fadeImage->color.a, 0.0f);

    // The ad and the reload run side by side: the new scene's banner may come first.
    Lines requests = run.Ads(true);
    std::sort(requests.begin(), requests.end());
    EXPECT_EQ(requests, (Lines{"banner  shown", "interstitial InGame_Restart shown"}));
    // Still the value from the one defeat: restarting does not count as another.
    EXPECT_EQ(run.Pref("FailCount0"), 2);
    EXPECT_EQ(GameData::VisibleLevelId(), 0);
}

// A second tap while the screen fades belongs to the reload under way: one interstitial, one
// reload.
TEST(GameManagerFlow, RestartTappedTwiceReloadsOnce) {
    auto content = testsupport::ShippedContent();
    // All three gaps fall inside the 60 frames before the load: right after the first tap,
    // halfway, and just before the end.
    for (int gap : {1, 30, 58}) {
        SCOPED_TRACE(gap);
        Game run(content);
        run.Frames(1);
        run.gm().LvlFail();
        run.host.AdvanceSeconds(4.0 + content->adLoadingDuration + 0.2);
        run.session.Ads().ClearRequests();
        int loads = 0;
        // Counts the scene changes. The listener refers to a local that is destroyed before the
        // session is, so it is removed as soon as the wait is over.
        uint64_t listener = run.session.World().activeSceneChanged.AddListener(
            [&loads](engine::Scene&) { ++loads; });
        ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(run.session.World(), "Restart_Btn"));
        run.Frames(gap);
        ASSERT_TRUE(engine::ButtonPresser::PressButtonByName(run.session.World(), "Restart_Btn"));
        // Four seconds, enough for a second fade and load to show up if the second tap had started
        // one.
        run.Frames(240);
        run.session.World().activeSceneChanged.RemoveListener(listener);
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(run.Ads(), (Lines{"interstitial InGame_Restart shown"}));
        EXPECT_EQ(run.Pref("FailCount0"), 2);
    }
}

// ---- Earnings owed ----

// The earnings of a won level stay in the save until the reward panel pays them; a game that
// ends before it does is paid the plain earnings at its next start, once.
TEST(GameManagerReward, EarningsLeftUnpaidArePaidOnceAtTheNextStart) {
    struct Case {
        const char* name;
        double playFor;  // seconds after the victory before the game ends
        bool claim;      // the no-thanks button is pressed before the game ends
        int32_t coinsAtNextStart;
    };
    // The first case ends before the complete screen, the second with the panel open and unpaid,
    // the third after payment. All must arrive at the same balance, which shows that nothing is
    // lost or paid twice.
    const Case cases[] = {
        {"ended during the celebration", 2.0, false, 1000000 + 42000},
        {"ended on the reward panel", 8.0, false, 1000000 + 42000},
        {"paid by the panel", 10.5, true, 1000000 + 42000},
    };
    auto content = testsupport::ShippedContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The process id keeps test runs going on side by side from sharing a save.
        const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("toyfront_unpaid_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        const std::string path = (dir / "prefs.db").string();
        {
            // Lives in a block of its own, so that the game has ended and let go of its save
            // before the next one opens the file.
            Game run(content,
                     {{"Coins", 1000000}, {"Tutorial", 1}, {"VisibleLevelId", 3}, {"LevelNo", 3}},
                     0, path);
            run.Frames(1);
            run.gm().startGame();
            GameData::CoinsCollected = 42000;
            run.gm().LvlComplete();
            run.host.AdvanceSeconds(c.playFor);
            if (c.claim) {
                ASSERT_TRUE(
                    engine::ButtonPresser::PressButtonByName(run.session.World(), "NoThanks"));
                run.Frames(1);
                // The payment clears the debt; otherwise the next start would pay the same coins
                // again.
                EXPECT_EQ(run.Pref("UnpaidReward"), 0);
            }
        }
        // The first start pays what is owed, and the second must find the debt at 0 and leave the
        // balance alone.
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            Game run(content, {}, 0, path);
            run.Frames(1);
            EXPECT_EQ(GameData::Coins(), c.coinsAtNextStart);
            EXPECT_EQ(run.Pref("UnpaidReward"), 0);
            EXPECT_EQ(run.Pref("VisibleLevelId"), 4);
        }
        std::filesystem::remove_all(dir);
    }
}

// ---- Rating offer ----

TEST(GameManagerRating, SecondLevelOffersTheRatingAtEveryLoadUntilRated) {
    auto content = testsupport::ShippedContent();
    // Levels on either side of the second one, whose VisibleLevelId is 1, get no offer.
    for (int visible : {0, 2, 5}) {
        Game run(content, {{"VisibleLevelId", visible}, {"LevelNo", visible}});
        run.Frames(1);
        EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 0) << visible;
    }
    Game run(content, {{"VisibleLevelId", 1}, {"LevelNo", 1}});
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 0) << "offered before frame one";
    run.Frames(1);
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 1);
    run.session.World().ReloadActiveScene();
    run.Frames(2);
    // The count starts over with each load, so 1 here means a fresh offer, not the old one.
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 1) << "offered again";
    run.prefs().SetInt("IsRated", 1);
    run.session.World().ReloadActiveScene();
    run.Frames(2);
    EXPECT_EQ(monetization::FakeRating::instance->OfferCount(), 0);
}

// ---- Exit time ----

// Installs a fixed calendar in the current world.
void FixClock() {
    // Passed to Game as `prepare`, so it is in place before the scene loads and the exit time can
    // be known in advance.
    core::LocalClock::SetSource([] {
        std::tm t{};
        t.tm_mon = 1;  // February
        t.tm_mday = 29;
        t.tm_hour = 23;
        t.tm_min = 58;
        return t;
    });
}

TEST(GameManagerExit, ExitTimeIsStoredWhenTheSceneUnloads) {
    Game run(testsupport::ShippedContent(), {}, 0, "", FixClock);
    run.Frames(1);
    for (const char* key : {"ExitMonth", "ExitDay", "ExitHour", "ExitMinute"}) {
        EXPECT_FALSE(run.prefs().HasKey(key)) << key << " written before the controller left";
    }
    run.session.World().ReloadActiveScene();
    run.Frames(1);
    // The calendar's months count from 0 and the saved ones from 1, so 1 is stored as 2.
    EXPECT_EQ(run.Pref("ExitMonth"), 2);
    EXPECT_EQ(run.Pref("ExitDay"), 29);
    EXPECT_EQ(run.Pref("ExitHour"), 23);
    EXPECT_EQ(run.Pref("ExitMinute"), 58);
}

TEST(GameManagerExit, ExitTimeReachesTheSaveWhenTheGameQuits) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("toyfront_exit_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::string path = (dir / "prefs.db").string();
    {
        // Leaving the block ends the game, which has to write the exit time and have it in the
        // file before the store below opens it.
        Game run(testsupport::ShippedContent(), {}, 0, path, FixClock);
        run.Frames(3);
    }
    {
        // A separate store reads the file afresh, so the values must have reached the disk. The
        // default of -1 is no valid time, so a missing key fails the check.
        engine::PrefStore reopened;
        ASSERT_TRUE(reopened.Open(path));
        EXPECT_EQ(reopened.GetInt("ExitMonth", -1), 2);
        EXPECT_EQ(reopened.GetInt("ExitDay", -1), 29);
        EXPECT_EQ(reopened.GetInt("ExitHour", -1), 23);
        EXPECT_EQ(reopened.GetInt("ExitMinute", -1), 58);
    }
    std::filesystem::remove_all(dir);
}

// ---- Coins ----

TEST(GameManagerCoins, AddCashChangesTheBalanceAndTheLabelFollows) {
    // The balance stops at the largest value a save holds.
    {
        Game run(testsupport::ShippedContent(), {{"Coins", 900}});
        // 900 plus the largest value would overflow 32 bits, so the sum has to be limited, not
        // wrapped to a negative balance.
        run.gm().AddCash(std::numeric_limits<int32_t>::max());
        EXPECT_EQ(run.Pref("Coins"), std::numeric_limits<int32_t>::max());
    }
    Game run(testsupport::ShippedContent(), {{"Coins", 900}});
    EXPECT_EQ(run.gm().coinsText->text, "900");
    run.gm().AddCash(600);
    EXPECT_EQ(GameData::Coins(), 1500);
    EXPECT_EQ(run.Pref("Coins"), 1500);
    EXPECT_EQ(run.gm().coinsText->text, "1.5K") << "no refresh call needed";
    // An explicit refresh must change nothing, as the label is already up to date.
    run.gm().UpdateCoinText();
    EXPECT_EQ(run.gm().coinsText->text, "1.5K");
    // 1500 - 5000 would be -3500; the balance stops at 0 instead.
    run.gm().AddCash(-5000);
    EXPECT_EQ(run.Pref("Coins"), 0);
    EXPECT_EQ(run.gm().coinsText->text, "0");
}

}  // namespace
