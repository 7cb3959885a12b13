/*
 * Plays TestAdNetwork through a headless world: ads load on a timer, appear as layers of the
 * network's own canvas and are closed by pressing buttons by name. The network is pumped once a
 * frame, so time passes only as the tests step frames. A callback due when an ad closes comes with
 * the next frame, while a request that cannot show its ad completes inside the call. Callbacks
 * write to a journal, which shows both whether and how often they ran. Ad removal, completed
 * levels and policy consent are read from the world's Prefs.
 */
#include "platform/TestAdNetwork.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/Frame.h"
#include "../support/ShippedData.h"
#include "app/ServicePump.h"
#include "content/SplashSceneBuilder.h"
#include "engine/HeadlessHost.h"
#include "engine/Screen.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/data/DataNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/ButtonPresser.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "platform/RecordingUrlOpener.h"

namespace {

using platform::AdService;
using platform::TestAdNetwork;
using platform::TestAdSettings;
using Journal = std::vector<std::string>;

// The load times differ so that a test can catch one format ready and the other not, between 2 s
// and 3 s. The pacing of 30 s is far longer than the 3 s countdown plus the 2 s load, so the two
// waits can be told apart. A first level of 0 lets interstitials show whatever the player's
// progress.
TestAdSettings Settings() {
    TestAdSettings s;
    s.interstitialLoadSeconds = 2;
    s.rewardedLoadSeconds = 3;
    s.interstitialPacingSeconds = 30;
    s.interstitialFirstLevel = 0;
    s.interstitialCloseSeconds = 3;
    s.rewardedSeconds = 5;
    s.privacyPolicyUrl = "https://toyfront.example.org/privacy";
    return s;
}

// A headless world with two empty scenes, the network installed and pumped once a frame as
// the host does, and a journal for callbacks.
struct TestAdNetworkTest : ::testing::Test {
    // Declared first because host is built on it; members are destroyed in reverse order, so the
    // world outlives both the host and the network.
    engine::World world;
    engine::HeadlessHost host{world};
    TestAdNetwork ads{Settings()};
    // The system browser the privacy link opens.
    platform::RecordingUrlOpener browser;
    Journal journal;

    // No frame is stepped here, so the tests can count load times from time zero, as in
    // RunUntil(2.0 + FrameTime).
    void SetUp() override {
        platform::UrlOpener::SetCurrent(&browser);
        world.AddSubsystem<app::ServicePump>();
        world.SetBuildList({{"Game", [](engine::Scene&) {}}, {"Other", [](engine::Scene&) {}}});
        ASSERT_TRUE(world.LoadSceneNow(0));
        AdService::SetCurrent(&ads);
    }

    std::function<void()> Note(std::string what) {
        // The callback copies the text but keeps only a pointer to the fixture, so it must not run
        // once the fixture is gone.
        return [this, what] { journal.push_back(what); };
    }
    // Real time, which the network counts in; the same as game time here.
    double Now() { return world.GetClock().UnscaledTime(); }
    void RunUntil(double realTime) {
        // Steps whole frames, so the clock may end up to a frame past the target. The 1e-9 margin
        // absorbs rounding in the summed frame times, which could otherwise cost one frame too
        // many.
        while (Now() < realTime - 1e-9) {
            host.StepFrame();
        }
    }
    void Run(double seconds) { RunUntil(Now() + seconds); }
    bool Press(const char* name) {
        // False covers a button that is locked as well as one whose layer is no longer shown.
        return engine::ButtonPresser::PressButtonByName(world, name).Ok();
    }
    engine::SceneObject* Layer(const char* name) {
        // Null while the canvas has no root or no child of that name, so callers must check the
        // result.
        return ads.Canvas().Root() ? ads.Canvas().Root()->FindChild(name) : nullptr;
    }
    // Whether the object is the ad layer `name` or inside it.
    bool Under(const engine::SceneObject* object, const char* name) {
        for (; object; object = object->Parent()) {
            // object is not null inside the loop, so a layer that does not exist cannot match by
            // accident.
            if (object == Layer(name)) {
                return true;
            }
        }
        return false;
    }
    bool LayerShown(const char* name) {
        engine::SceneObject* layer = Layer(name);
        return layer && layer->ActiveInHierarchy();
    }
};

TEST_F(TestAdNetworkTest, EachFormatIsReadyOnlyOnceItHasLoadedAndLoadsAgainAfterShowing) {
    EXPECT_FALSE(ads.IsInterstitialReady());
    EXPECT_FALSE(ads.IsRewardedReady());
    // Checking two frames before the mark and one frame after it keeps the test off the exact
    // frame, where rounding would decide the result.
    RunUntil(2.0 - 2 * FrameTime);
    EXPECT_FALSE(ads.IsInterstitialReady());
    RunUntil(2.0 + FrameTime);
    EXPECT_TRUE(ads.IsInterstitialReady());
    EXPECT_FALSE(ads.IsRewardedReady());
    RunUntil(3.0 + FrameTime);
    EXPECT_TRUE(ads.IsRewardedReady());

    ads.ShowRewarded(Note("reward"), "X_Reward");
    EXPECT_FALSE(ads.IsRewardedReady()) << "the loaded ad was used";
    EXPECT_FALSE(ads.IsInterstitialReady()) << "one full-screen ad at a time";
    Run(1.0);
    ASSERT_TRUE(Press("CloseAd"));
    // The next load is timed from the close, not from the show, which was a second earlier.
    double closed = Now();
    RunUntil(closed + 3.0 - 2 * FrameTime);
    EXPECT_FALSE(ads.IsRewardedReady());
    RunUntil(closed + 3.0 + FrameTime);
    EXPECT_TRUE(ads.IsRewardedReady());
}

TEST_F(TestAdNetworkTest, InterstitialsKeepTheirLeastIntervalWhateverTheLoad) {
    RunUntil(2.0 + FrameTime);
    // The interval runs from the moment the ad is shown. Counted from the close it would end 3 s
    // later, and the last readiness check would fail.
    double first = Now();
    ads.ShowInterstitial("Level_Complete");
    Run(3.0 + FrameTime);
    ASSERT_TRUE(Press("CloseAd"));
    // About 5 s have passed since the show: 3 s of countdown and 2 s of loading. For the remaining
    // 25 s only the pacing holds the next ad back.
    Run(2.0 + FrameTime);  // loaded again, but too soon after the last
    EXPECT_FALSE(ads.IsInterstitialReady());
    RunUntil(first + 30.0 - 2 * FrameTime);
    EXPECT_FALSE(ads.IsInterstitialReady());
    RunUntil(first + 30.0 + FrameTime);
    EXPECT_TRUE(ads.IsInterstitialReady());

    // Asked for while paced: not shown, and the completion runs at once.
    ads.ShowInterstitial("Level_Fail");
    Run(FrameTime);
    // The ad asked for a frame ago is still on screen, so this request is refused, and its
    // callback runs inside the call without waiting for a frame.
    ads.ShowInterstitial(Note("done"), "Level_Fail");
    EXPECT_EQ(journal, Journal{"done"});
    EXPECT_FALSE(ads.Requests().back().shown);
}

TEST(TestAdNetworkPacing, NoInterstitialUntilThePlayerHasCompletedTheFirstLevels) {
    engine::World world;
    engine::HeadlessHost host{world};
    world.AddSubsystem<app::ServicePump>();
    world.SetBuildList({{"Game", [](engine::Scene&) {}}});
    ASSERT_TRUE(world.LoadSceneNow(0));
    TestAdSettings settings = Settings();
    settings.interstitialFirstLevel = 3;
    // The fixture's network is built with Settings() unchanged, so this test needs one of its own
    // with the first level set to 3.
    TestAdNetwork ads{settings};
    AdService::SetCurrent(&ads);
    // The 2 s load plus one more second puts the ad in hand, so that only the level count can hold
    // it back.
    host.AdvanceSeconds(settings.interstitialLoadSeconds + 1);
    for (int completed : {0, 1, 2}) {
        world.Prefs().SetInt("VisibleLevelId", completed);
        EXPECT_FALSE(ads.IsInterstitialReady()) << completed << " levels completed";
        ads.ShowInterstitial("Level_Complete");
        EXPECT_FALSE(ads.AdOnScreen());
    }
    // The level count is read afresh at each query: 0, 1 and 2 fall short of 3, and reaching 3
    // frees the loaded ad without another frame.
    world.Prefs().SetInt("VisibleLevelId", 3);
    EXPECT_TRUE(ads.IsInterstitialReady());
    ads.ShowInterstitial("Level_Complete");
    EXPECT_TRUE(ads.AdOnScreen());
    AdService::SetCurrent(nullptr);
}

TEST_F(TestAdNetworkTest, TheInterstitialLocksItsCloseButtonThenCompletesOnceWhenClosed) {
    RunUntil(2.0 + FrameTime);
    ads.ShowInterstitial(Note("complete"), "InGame_Restart");
    ASSERT_TRUE(ads.AdOnScreen());
    ASSERT_TRUE(LayerShown("TestInterstitial"));
    EXPECT_EQ(ads.Canvas().InterstitialCountdownLabel()->text, "Close in 3");
    EXPECT_FALSE(Press("CloseAd")) << "locked during the countdown";
    // The label rounds the remaining seconds up: a frame past 1 s about 1.98 s are left, so it
    // reads 2. The extra frame also carries over, so the last of the three runs ends just past the
    // 3 s lock.
    Run(1.0 + FrameTime);
    EXPECT_EQ(ads.Canvas().InterstitialCountdownLabel()->text, "Close in 2");
    Run(1.0);
    EXPECT_EQ(ads.Canvas().InterstitialCountdownLabel()->text, "Close in 1");
    EXPECT_FALSE(Press("CloseAd"));
    Run(1.0);
    EXPECT_TRUE(ads.Canvas().InterstitialCloseButton()->IsInteractable());

    ASSERT_TRUE(Press("CloseAd"));
    EXPECT_FALSE(LayerShown("TestInterstitial"));
    EXPECT_TRUE(journal.empty()) << "completions come from the frame's update";
    host.StepFrame();
    EXPECT_EQ(journal, Journal{"complete"});
    EXPECT_FALSE(Press("CloseAd"));
    // A second's worth of further frames would reveal a completion that was delivered twice.
    Run(1.0);
    EXPECT_EQ(journal, Journal{"complete"});
}

TEST_F(TestAdNetworkTest, AStaticInterstitialMayBeClosedAtOnce) {
    RunUntil(2.0 + FrameTime);
    ads.ShowStaticInterstitial("Static");
    ASSERT_TRUE(LayerShown("TestInterstitial"));
    // No frame runs between the show and this press, so the close button is open from the start.
    EXPECT_TRUE(Press("CloseAd"));
    EXPECT_EQ(ads.Requests().back().kind, "interstitial_static");
}

TEST_F(TestAdNetworkTest, ARewardedAdGrantsOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* name;
        double watch;
        Journal expected;
    };
    // The two middle cases sit on either side of the 5 s mark: two frames short earns nothing and
    // one frame past it earns the reward. Staying for 12 s still earns it only once.
    const Case cases[] = {
        {"closed at once", 0.0, {}},
        {"closed a frame before the end", 5.0 - 2 * FrameTime, {}},
        {"watched to the end", 5.0 + FrameTime, {"reward"}},
        {"left open long after the end", 12.0, {"reward"}},
    };
    double readyAt = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // The cases share one network, so each must wait for the load that began when the previous
        // ad was closed.
        RunUntil(readyAt + FrameTime);
        ASSERT_TRUE(ads.IsRewardedReady());
        ads.ShowRewarded(Note("reward"), "Video_Spawn_Melee");
        ASSERT_TRUE(LayerShown("TestRewarded"));
        EXPECT_EQ(ads.Canvas().RewardLabel()->text, "Reward in 5 s");
        Run(c.watch);
        if (c.watch >= 5.0) {
            EXPECT_EQ(ads.Canvas().RewardLabel()->text, "Reward earned");
            EXPECT_FLOAT_EQ(ads.Canvas().RewardProgressBar()->fillAmount, 1.0f);
            EXPECT_TRUE(ads.AdOnScreen()) << "the earned card waits for the player";
        }
        ASSERT_TRUE(Press("CloseAd"));
        // Where nothing is expected, this second of frames shows that no reward arrives late.
        Run(1.0);
        EXPECT_EQ(journal, c.expected);
        // The close was one second ago because of the Run above, so it happened at Now() - 1.0,
        // and the next ad is ready 3 s after that.
        readyAt = Now() - 1.0 + 3.0;
    }
}

TEST_F(TestAdNetworkTest, TheRewardedCardCountsDownTheSecondsLeft) {
    RunUntil(3.0 + FrameTime);
    ads.ShowRewarded(nullptr, "Store_Upgrade");
    Run(2.5);
    // Half of the 5 s is left, and 2.5 rounds up to 3. The bar is not rounded: 2.5 / 5 gives 0.5,
    // and a single frame shifts it by only about 0.003, well inside the tolerance.
    EXPECT_EQ(ads.Canvas().RewardLabel()->text, "Reward in 3 s");
    EXPECT_NEAR(ads.Canvas().RewardProgressBar()->fillAmount, 0.5f, 0.01f);
}

TEST_F(TestAdNetworkTest, AFullScreenAdTakesEveryPressFromTheGameBelow) {
    // The game's own canvas, a button over the whole screen.
    auto game = engine::SceneObject::Create("GameCanvas");
    // The order is set high so that the ad layers are shown to win even over a game canvas at
    // 1000.
    game->AddComponent<engine::Canvas>().sortingOrder = 1000;
    game->AddComponent<engine::RectTransform>().SetStretch();
    // The reference must stay good after the world takes over the tree, because the button's
    // address is compared with the raycast results below.
    engine::SceneObject& button = game->AddChild(engine::SceneObject::Create("GameButton"));
    button.AddComponent<engine::RectTransform>().SetStretch();
    button.AddComponent<engine::Image>();
    button.AddComponent<engine::Button>();
    world.Add(std::move(game));
    engine::Vec2 centre{engine::Screen::Width() / 2.0f, engine::Screen::Height() / 2.0f};

    RunUntil(3.0 + FrameTime);
    // Without this check that the button can be hit at all, the blocked results that follow would
    // prove nothing.
    EXPECT_EQ(engine::UiRaycaster::Raycast(world, centre), &button);
    ads.ShowRewarded(nullptr, "X_Reward");
    EXPECT_TRUE(Under(engine::UiRaycaster::Raycast(world, centre), "TestRewarded"));
    ASSERT_TRUE(Press("CloseAd"));
    EXPECT_EQ(engine::UiRaycaster::Raycast(world, centre), &button);

    ads.RequestPolicyConsent(nullptr);
    EXPECT_TRUE(Under(engine::UiRaycaster::Raycast(world, centre), "PrivacyPrompt"));
    // The corner is backdrop, off the prompt's card.
    EXPECT_EQ(engine::UiRaycaster::Raycast(world, {1, 1}), Layer("PrivacyPrompt"));
}

TEST_F(TestAdNetworkTest, AnAdOnScreenOutlivesASceneLoad) {
    RunUntil(2.0 + FrameTime);
    ads.ShowInterstitial(Note("complete"), "InGame_Restart");
    // The scene changes while the close button is still locked. The layer, its countdown and the
    // waiting callback must therefore live outside the scene, or the press and the journal check
    // below would fail.
    world.LoadScene(1);
    Run(3.0 + FrameTime);
    EXPECT_EQ(world.ActiveScene().Name(), "Other");
    ASSERT_TRUE(Press("CloseAd"));
    host.StepFrame();
    EXPECT_EQ(journal, Journal{"complete"});
}

TEST_F(TestAdNetworkTest, TheBannerShowsUntilHiddenAndNeverWithAdsRemoved) {
    ads.ShowBanner();
    EXPECT_TRUE(ads.BannerVisible());
    EXPECT_TRUE(LayerShown("TestBanner"));
    ads.HideBanner();
    EXPECT_FALSE(ads.BannerVisible());

    ads.ShowBanner();
    world.Prefs().SetInt("RemoveAds", 1);
    // The frame lets the network notice the changed preference and take down a banner that is
    // already up. A later ShowBanner is refused within the call and logged with shown false.
    host.StepFrame();
    EXPECT_FALSE(ads.BannerVisible()) << "buying ad removal takes the banner down";
    ads.ShowBanner();
    EXPECT_FALSE(ads.BannerVisible());
    EXPECT_FALSE(ads.Requests().back().shown);
}

// The network serves the window's game for as long as it runs: its log holds the latest
// requests, oldest first, and no more.
TEST_F(TestAdNetworkTest, TheRequestLogKeepsOnlyTheLatest) {
    const size_t total = TestAdNetwork::KeptRequests + 5;
    for (size_t i = 0; i < total; ++i) {
        // Even requests show the banner and odd ones hide it, so the kind of a log entry tells
        // whether its number was even or odd.
        i % 2 == 0 ? ads.ShowBanner() : ads.HideBanner();
    }
    ads.OpenPrivacyPolicy();
    ASSERT_EQ(ads.Requests().size(), TestAdNetwork::KeptRequests);
    EXPECT_EQ(ads.Requests().back().kind, "privacy_policy");
    // Request `total` (counted from 0) was the policy; the log starts KeptRequests - 1 before.
    const size_t first = total + 1 - TestAdNetwork::KeptRequests;
    // first comes to 6 whatever the limit is, since five requests over it and the policy request
    // push out numbers 0 to 5. Six is even, so the oldest entry kept is a "banner".
    EXPECT_EQ(ads.Requests().front().kind, first % 2 == 0 ? "banner" : "banner_hide");
}

TEST_F(TestAdNetworkTest, WithAdsRemovedNoInterstitialShowsButRewardedAdsStill) {
    world.Prefs().SetInt("RemoveAds", 1);
    // This is past both load times, so it is the removed ads and not an unfinished load that keep
    // the interstitial away.
    RunUntil(3.0 + FrameTime);
    ads.ShowInterstitial(Note("complete"), "Level_Complete");
    EXPECT_EQ(journal, Journal{"complete"}) << "at once: the flow must not wait on no ad";
    ads.ShowStaticInterstitial("Static");
    EXPECT_FALSE(ads.AdOnScreen());

    ads.ShowRewarded(Note("reward"), "X_Reward");
    EXPECT_TRUE(LayerShown("TestRewarded"));
    Run(5.0 + FrameTime);
    ASSERT_TRUE(Press("CloseAd"));
    host.StepFrame();
    EXPECT_EQ(journal, (Journal{"complete", "reward"}));
}

TEST_F(TestAdNetworkTest, AcceptingThePolicyStoresItAndCallsBackOnce) {
    ads.RequestPolicyConsent(Note("accepted"));
    ASSERT_TRUE(ads.PromptShown());

    ASSERT_TRUE(Press("PrivacyPolicyLink"));
    EXPECT_TRUE(ads.PromptShown()) << "reading the policy is not accepting it";
    ASSERT_GE(ads.Requests().size(), 2u);
    EXPECT_EQ(ads.Requests().back().kind, "privacy_policy");
    EXPECT_EQ(ads.Requests().back().placement, "https://toyfront.example.org/privacy");
    EXPECT_TRUE(ads.Requests().back().shown);
    EXPECT_EQ(browser.Opened(), std::vector<std::string>{"https://toyfront.example.org/privacy"})
        << "the link opens the system browser";
    // Opening the link also moves this time past the present.
    EXPECT_GT(ads.AppOpenBlockedUntil(), Now());

    EXPECT_EQ(world.Prefs().GetInt("PrivacyPolicy", 0), 0);
    ASSERT_TRUE(Press("AcceptPolicy"));
    // Consent is stored by the press itself, before another frame runs; the callback is checked
    // only after the next one.
    EXPECT_EQ(world.Prefs().GetInt("PrivacyPolicy", 0), 1);
    EXPECT_TRUE(ads.PolicyAccepted());
    EXPECT_FALSE(ads.PromptShown());
    host.StepFrame();
    EXPECT_EQ(journal, Journal{"accepted"});
    EXPECT_FALSE(Press("AcceptPolicy"));
    Run(1.0);
    EXPECT_EQ(journal, Journal{"accepted"});

    // Once accepted, nothing more is asked.
    ads.RequestPolicyConsent(Note("again"));
    // With consent already stored, the callback runs inside the call, and neither a prompt nor a
    // frame is needed.
    EXPECT_FALSE(ads.PromptShown());
    EXPECT_EQ(journal, (Journal{"accepted", "again"}));
}

TEST_F(TestAdNetworkTest, ANewWorldStartsTheNetworkAfresh) {
    RunUntil(3.0 + FrameTime);
    ads.ShowRewarded(Note("old world"), "X_Reward");
    {
        // The fixture's world still exists, but the newer one becomes the world the network works
        // in, and the rewarded ad that was open in the old one is dropped.
        engine::World next;
        engine::HeadlessHost nextHost(next);
        next.AddSubsystem<app::ServicePump>();
        next.SetBuildList({{"Game", [](engine::Scene&) {}}});
        ASSERT_TRUE(next.LoadSceneNow(0));
        EXPECT_FALSE(ads.IsRewardedReady()) << "loads start again in the new world";
        EXPECT_FALSE(ads.AdOnScreen());
        // Loading is timed from the start of the new world, so the 3 s the old world had already
        // waited do not count.
        nextHost.AdvanceSeconds(3.0 + FrameTime);
        EXPECT_TRUE(ads.IsRewardedReady());
    }
    // The callback of the abandoned ad ran neither at the switch nor during the 3 s played in the
    // new world.
    EXPECT_TRUE(journal.empty());
}

// The splash with the network installed: the prompt holds it until the player accepts.
struct SplashWithTestAds : TestAdNetworkTest {
    nlohmann::json splash;
    std::vector<double> gameplayLoads;

    // Replaces the fixture's SetUp instead of extending it, because the first scene has to be the
    // splash. The recording browser is not installed, as these tests do not press the policy link.
    void SetUp() override {
        auto read = engine::DataNode::ReadFile(testsupport::ShippedDataDir() + "/splash.json");
        ASSERT_TRUE(read) << read.ErrorMessage();
        // Kept in the fixture because the scene builder below reads it each time the splash is
        // loaded.
        splash = *read;
        world.AddSubsystem<app::ServicePump>();
        world.SetBuildList({
            {"Splash",
             [this](engine::Scene& scene) {
                 scene.AddRoot(content::SplashSceneBuilder::BuildRoot(
                     engine::DataNode("splash.json", splash).Child("splash")));
             }},
            {"Gameplay",
             [this](engine::Scene&) { gameplayLoads.push_back(engine::Time::GameTime()); }},
        });
        // Here the network is installed before the load, so the splash finds it from its very
        // first frame.
        AdService::SetCurrent(&ads);
        ASSERT_TRUE(world.LoadSceneNow(0));
    }
};

TEST_F(SplashWithTestAds, TheSplashWaitsForTheAcceptAndThenRunsItsEightSeconds) {
    host.StepFrame();
    ASSERT_TRUE(ads.PromptShown());
    // Much longer than the splash's own 8 s, so a gameplay load by now would mean it had not
    // waited for the accept.
    Run(20.0);
    EXPECT_TRUE(gameplayLoads.empty());

    ASSERT_TRUE(Press("AcceptPolicy"));
    double accepted = engine::Time::GameTime();
    Run(10.0);
    ASSERT_EQ(gameplayLoads.size(), 1u);
    // The 8 s are measured from the accept, although the splash has been up for over 20 s; the
    // tolerance of 0.1 s is about six frames.
    EXPECT_NEAR(gameplayLoads[0] - accepted, 8.0, 0.1);
    EXPECT_EQ(world.Prefs().GetInt("PrivacyPolicy", 0), 1);
}

TEST_F(SplashWithTestAds, AcceptingAfterTheSplashIsGoneStartsNothing) {
    host.StepFrame();
    ASSERT_TRUE(ads.PromptShown());
    // Leaving the splash does not take the prompt down, as it sits on the network's own canvas. It
    // can still be accepted when the splash that asked for it is gone.
    world.LoadScene(1);
    host.StepFrame();
    ASSERT_EQ(gameplayLoads.size(), 1u);
    ASSERT_TRUE(Press("AcceptPolicy"));
    // Ten seconds outlast the splash's 8 s, so a wait started by the late accept would show up as
    // a second gameplay load.
    Run(10.0);
    EXPECT_EQ(gameplayLoads.size(), 1u);
}

}  // namespace
