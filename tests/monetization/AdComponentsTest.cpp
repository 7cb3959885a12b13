/*
 * Runs a timed interstitial and a rewarded-ad button in a headless world, with a scripted ad
 * service in place of a real one. Each fixture makes its service current in SetUp, once its world
 * exists, and clears it in TearDown, before the members are destroyed. The first fixture builds a
 * menu through Start, steps frames, and compares the panel, the clock and the recorded requests.
 * The second clicks a button and steps frames before it counts rewards. The last test builds the
 * adapter from JSON instead of from code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ServicePump.h"
#include "content/NodeBuilder.h"
#include "engine/HeadlessHost.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/data/DataError.h"
#include "engine/ui/Button.h"
#include "monetization/RewardedAdAdapter.h"
#include "monetization/ShowAd_InGame.h"
#include "platform/ScriptedAdService.h"

namespace {

using monetization::RewardedAdAdapter;
using monetization::ShowAd_InGame;
using Strings = std::vector<std::string>;

// Counts how often the countdown asks whether an interstitial is ready.
class CountingAds : public platform::ScriptedAdService {
public:
    int readyQueries = 0;
    bool IsInterstitialReady() override {
        ++readyQueries;
        // The qualified call runs the base version directly; an unqualified one would call this
        // override again without end.
        return ScriptedAdService::IsInterstitialReady();
    }
};

// The main menu holding the countdown (its panel hidden), with the period in the remote ad
// settings.
struct InGameAdTest : ::testing::Test {
    CountingAds ads;
    engine::World world;
    engine::HeadlessHost host{world};
    int drops = 0;

    void SetUp() override { platform::AdService::SetCurrent(&ads); }
    void TearDown() override { platform::AdService::SetCurrent(nullptr); }

    // Puts the period in the service before the scene loads, so that it is there when the
    // component starts. Preferences such as RemoveAds must likewise be set before this call if
    // they are to hold from the first frame.
    ShowAd_InGame& Start(int period) {
        platform::RemoteAdSettings remote;
        remote.InGameAdPeriod = period;
        ads.SetRemoteSettings(remote);
        world.AddSubsystem<app::ServicePump>();
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 auto menu = engine::SceneObject::Create("MainMenuScreen");
                                 auto& ad = menu->AddComponent<ShowAd_InGame>();
                                 engine::SceneObject& panel =
                                     menu->AddChild(engine::SceneObject::Create("adTimer"));
                                 // The component gets plain pointers to the label and the panel.
                                 // They stay valid when the menu is moved into the scene, because
                                 // the move hands over the owning pointer and leaves the objects
                                 // where they are.
                                 ad.Timer = &panel.AddChild(engine::SceneObject::Create("Timer"))
                                                 .AddComponent<engine::Text>();
                                 panel.SetActive(false);
                                 ad.adTimer = &panel;
                                 ad.OnDropObj.AddListener([this] { ++drops; });
                                 scene.AddRoot(std::move(menu));
                             }}});
        world.LoadSceneNow(0);
        return *world.FindObjectOfType<ShowAd_InGame>();
    }
    bool TimerShown(ShowAd_InGame& ad) { return ad.adTimer->ActiveSelf(); }
    double Now() { return engine::Time::GameTime(); }
    // Steps until the panel shows (or `limit` seconds pass); the time it showed, or -1.
    double UntilShown(ShowAd_InGame& ad, double limit) {
        // The limit counts from now, but the result is absolute game time: after an ad at 100, the
        // next panel gives 190, not 90. A frame is stepped before the first look, so a panel
        // already open is reported one frame later.
        const double end = Now() + limit;
        while (Now() < end) {
            host.StepFrame();
            if (TimerShown(ad)) {
                return Now();
            }
        }
        return -1;
    }
    // Flattens the "InGame" requests to text in the order they were made, so one comparison checks
    // their kind, outcome and number.
    Strings InGameRequests() {
        Strings out;
        for (const auto& r : ads.Requests()) {
            if (r.placement == "InGame") {
                out.push_back(r.kind + (r.shown ? " shown" : " not shown"));
            }
        }
        return out;
    }
};

TEST_F(InGameAdTest, ReadyAdsAreAnnouncedTenSecondsAheadOncePerPeriod) {
    ShowAd_InGame& ad = Start(100);
    // The panel comes up ten seconds before the ad is due: 100 - 10 = 90.
    EXPECT_NEAR(UntilShown(ad, 200), 90.0, 0.05);
    Strings labels{ad.Timer->text};
    while (TimerShown(ad)) {
        // A label stays the same for many frames, so it is stored just when it changes. A closing
        // "0" would show up as an eleventh entry.
        if (ad.Timer->text != labels.back()) {
            labels.push_back(ad.Timer->text);
        }
        // Checked while the panel is up, because a request made too early would look the same as a
        // timely one after the loop.
        EXPECT_TRUE(InGameRequests().empty());
        host.StepFrame();
    }
    EXPECT_EQ(labels, (Strings{"10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_NEAR(Now(), 100.0, 0.05);
    EXPECT_EQ(InGameRequests(), Strings{"interstitial shown"});
    EXPECT_EQ(drops, 1) << "no unit is left held under the ad";
    EXPECT_EQ(ads.readyQueries, 1) << "not asked again during the countdown";
    // And again a period later.
    EXPECT_NEAR(UntilShown(ad, 200), 190.0, 0.1);
}

TEST_F(InGameAdTest, AMissTriesAgainHalfAPeriodOn) {
    ads.SetInterstitialReady(false);
    ShowAd_InGame& ad = Start(100);
    // Stops just short of 90, to show that the service is not asked before the check is due.
    EXPECT_EQ(UntilShown(ad, 89.9), -1);
    EXPECT_EQ(ads.readyQueries, 0);
    host.AdvanceSeconds(0.2);
    EXPECT_EQ(ads.readyQueries, 1) << "asked at 90";
    // This reaches 89.9 + 0.2 + 39.7 = 129.8, just before the second check at 90 + 40 = 130.
    host.AdvanceSeconds(39.7);
    EXPECT_EQ(ads.readyQueries, 1) << "t went back to 50: 40 seconds until the next check";
    ads.SetInterstitialReady(true);
    EXPECT_NEAR(UntilShown(ad, 1), 130.0, 0.05);
    EXPECT_EQ(ads.readyQueries, 2);
}

TEST_F(InGameAdTest, AShortPeriodWithoutAdsAsksOncePerFrame) {
    // A miss sets the count back to half the period, and the check is due ten seconds before its
    // end. For 20 both are 10, for 15 they are 7.5 and 5, for 5 they are 2.5 and -5. The count is
    // thus still at or past the check after a miss, and the next frame asks again.
    for (int period : {20, 15, 5}) {
        SCOPED_TRACE(period);
        CountingAds fresh;
        fresh.SetInterstitialReady(false);
        // A world of its own, with its own ad service; the fixture's world keeps its own.
        engine::World w;
        // Comes after w is constructed, so that the service is set for w.
        platform::AdService::SetCurrent(&fresh);
        engine::HeadlessHost h(w);
        platform::RemoteAdSettings remote;
        remote.InGameAdPeriod = period;
        fresh.SetRemoteSettings(remote);
        w.SetBuildList({{"Gameplay", [](engine::Scene& scene) {
                             auto menu = engine::SceneObject::Create("Menu");
                             // The label and panel pointers stay unset, which works here because
                             // no ad is ever ready and so no panel is opened.
                             menu->AddComponent<ShowAd_InGame>();
                             scene.AddRoot(std::move(menu));
                         }}});
        w.LoadSceneNow(0);
        h.AdvanceSeconds(period);  // past the first check
        // The number of queries up to here differs with the period, so the test counts from a
        // baseline: 60 frames must add 60 queries.
        const int before = fresh.readyQueries;
        h.StepFrames(60);
        EXPECT_EQ(fresh.readyQueries - before, 60);
    }
}

TEST_F(InGameAdTest, NoPeriodOrRemovedAdsShowNothing) {
    struct Case {
        const char* name;
        int period;
        int removeAds;
    };
    const Case cases[] = {{"period 0", 0, 0}, {"negative period", -5, 0}, {"ads removed", 30, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.Prefs().SetInt("RemoveAds", c.removeAds);
        // The service is shared by the cases, so its count is reset for each.
        ads.readyQueries = 0;
        ShowAd_InGame& ad = Start(c.period);
        // Sixty seconds is well past 20, where a period of 30 would open the panel if ads had not
        // been removed.
        EXPECT_EQ(UntilShown(ad, 60), -1);
        EXPECT_EQ(ads.readyQueries, 0);
        EXPECT_TRUE(InGameRequests().empty());
    }
}

TEST_F(InGameAdTest, AdsBoughtAwayDuringTheCountdownShowNone) {
    ShowAd_InGame& ad = Start(30);
    EXPECT_NEAR(UntilShown(ad, 60), 20.0, 0.05);
    // Set at 20, with the panel open. The 10.5 seconds that follow pass the ad's due time of 30,
    // so the test shows that the preference still counts once the countdown has begun.
    world.Prefs().SetInt("RemoveAds", 1);
    host.AdvanceSeconds(10.5);
    EXPECT_FALSE(TimerShown(ad));
    EXPECT_TRUE(InGameRequests().empty());
    EXPECT_EQ(UntilShown(ad, 60), -1) << "and no countdown after";
}

TEST_F(InGameAdTest, HidingTheMenuStopsTheCountdownAndShowingItStartsAfresh) {
    ShowAd_InGame& ad = Start(30);
    host.AdvanceSeconds(25);
    ASSERT_TRUE(TimerShown(ad));
    // The panel has been up for five seconds here. Ten hidden seconds run past 30, so a countdown
    // that went on would have made its request.
    ad.GetSceneObject().SetActive(false);
    host.AdvanceSeconds(10);
    EXPECT_TRUE(InGameRequests().empty());
    ad.GetSceneObject().SetActive(true);
    const double shownAgain = Now();
    // A full 20 seconds from reactivation means the count began at zero; one resumed from 25 would
    // already be past the mark.
    EXPECT_NEAR(UntilShown(ad, 60) - shownAgain, 20.0, 0.05);
}

// ---- Rewarded-ad adapter ----

struct RewardedAdAdapterTest : ::testing::Test {
    platform::ScriptedAdService ads;
    engine::World world;
    engine::HeadlessHost host{world};
    // The listener that raises this captures the fixture and not the button, so it can count a
    // reward that arrives after the button is gone.
    int rewards = 0;

    void SetUp() override {
        platform::AdService::SetCurrent(&ads);
        world.AddSubsystem<app::ServicePump>();
        world.SetBuildList({{"Gameplay", [](engine::Scene&) {}}});
        world.LoadSceneNow(0);
    }
    void TearDown() override { platform::AdService::SetCurrent(nullptr); }

    // A button with an adapter; `listen` binds the reward counter.
    engine::Button& MakeButton(bool listen) {
        auto o = engine::SceneObject::Create("UnlockAll_Btn");
        auto& button = o->AddComponent<engine::Button>();
        auto& adapter = o->AddComponent<RewardedAdAdapter>();
        adapter.PlacementName = "Store_UnlockAll";
        if (listen) {
            adapter.OnRewardComplete.AddListener([this] { ++rewards; });
        }
        // Ownership passes to the world here. The returned reference still holds, because the
        // button itself does not move.
        world.Add(std::move(o));
        return button;
    }
};

TEST_F(RewardedAdAdapterTest, TheButtonPlaysTheAdAndOnlyAnEarnedRewardRuns) {
    struct Case {
        platform::RewardedOutcome outcome;
        bool listen;
        int rewards;
        bool shown;
    };
    // The rows keep request and reward apart: a skipped ad is shown but pays nothing, an
    // unavailable one is recorded as not shown, and an earned one without a listener has no
    // effect.
    const Case cases[] = {
        {platform::RewardedOutcome::Earn, true, 1, true},
        {platform::RewardedOutcome::Skip, true, 0, true},
        {platform::RewardedOutcome::Unavailable, true, 0, false},
        {platform::RewardedOutcome::Earn, false, 0, true},
    };
    for (const Case& c : cases) {
        // The last digit of the trace is the listen flag and the rest is the outcome, which tells
        // the two Earn rows apart.
        SCOPED_TRACE(static_cast<int>(c.outcome) * 10 + c.listen);
        rewards = 0;
        ads.ClearRequests();
        ads.SetRewardedOutcome(c.outcome);
        // Buttons from earlier rows stay in the world. Clearing the requests and clicking just the
        // new button keeps the rows separate.
        engine::Button& button = MakeButton(c.listen);
        ASSERT_TRUE(button.Click());
        host.StepFrames(2);
        ASSERT_EQ(ads.Requests().size(), 1u);
        EXPECT_EQ(ads.Requests()[0].kind, "rewarded");
        EXPECT_EQ(ads.Requests()[0].placement, "Store_UnlockAll");
        EXPECT_EQ(ads.Requests()[0].shown, c.shown);
        EXPECT_EQ(rewards, c.rewards);
    }
}

TEST_F(RewardedAdAdapterTest, ARewardEarnedAfterTheButtonWentIsStillGranted) {
    engine::Button& button = MakeButton(true);
    button.Click();
    // Destroyed before a frame has run since the click. A reward that needed the live adapter
    // would leave the count at 0.
    world.Destroy(&button.GetSceneObject());
    host.StepFrames(2);
    EXPECT_EQ(rewards, 1);
}

TEST(RewardedAdAdapterData, TheNodeNamesItsButtonPlacementAndRewards) {
    int unlocked = 0;
    // The builder resolves operation names from the JSON in this table, so "UnlockAll" in the node
    // ends in this lambda. The table is passed by pointer and is declared first, so it outlives
    // the builder.
    content::NodeBuilder::Operations ops{{"UnlockAll", [&] { ++unlocked; }}};
    content::NodeBuilder nodes(&ops);
    auto node = [](const char* text) { return nlohmann::json::parse(text); };

    nlohmann::json good = node(R"({"name": "B", "button": {},
        "rewardedAd": {"PlacementName": "Store_UnlockAll", "OnRewardComplete": ["UnlockAll"]}})");
    auto built = nodes.Build(engine::DataNode("gameplay.json", good));
    auto* adapter = built->GetComponent<RewardedAdAdapter>();
    // Ends the test on null, since the next lines dereference the pointer.
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->PlacementName, "Store_UnlockAll");
    adapter->OnRewardComplete.Invoke();
    EXPECT_EQ(unlocked, 1);

    // One fault in each row: no button on the node, an empty placement, an operation that is not
    // in the table, and the unknown key "Reward".
    const char* bad[] = {
        R"({"name": "B", "rewardedAd": {"PlacementName": "P"}})",
        R"({"name": "B", "button": {}, "rewardedAd": {"PlacementName": ""}})",
        R"({"name": "B", "button": {}, "rewardedAd": {"PlacementName": "P", "OnRewardComplete": ["Nope"]}})",
        R"({"name": "B", "button": {}, "rewardedAd": {"PlacementName": "P", "Reward": []}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        nlohmann::json j = node(text);
        EXPECT_THROW(nodes.Build(engine::DataNode("gameplay.json", j)), engine::DataError);
    }
}

}  // namespace
