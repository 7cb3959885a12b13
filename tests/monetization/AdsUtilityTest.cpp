/*
 * Checks the overlay that runs ahead of an ad: a request passes its gates, shows the overlay,
 * fills a bar, asks the service for the ad and hides the overlay one wait later. The fixture loads
 * a scene with one such component and reaches it through AdsUtility::Instance. The tests make
 * requests, advance frames and compare the overlay's journal, the bar's fill and the service's
 * request list. Where completion callbacks are counted, the test calls ads.Update() itself first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/AdProbe.h"
#include "engine/HeadlessHost.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/ui/Image.h"
#include "monetization/AdsUtility.h"

namespace {

using monetization::AdsUtility;
using Lines = std::vector<std::string>;

// Counts how often the game asks whether an interstitial is ready.
class CountingAdService : public testsupport::AdProbe {
public:
    // Tells "asked and refused" from "not asked", which the request list cannot do, since it stays
    // empty in both cases.
    int readyQueries = 0;
    bool IsInterstitialReady() override {
        ++readyQueries;
        return ScriptedAdService::IsInterstitialReady();
    }
};

// Records when its object is shown or hidden.
class Watch : public engine::Cloneable<Watch> {
public:
    // Must be set before the object is enabled, because both callbacks write through it without a
    // null check.
    Lines* journal = nullptr;
    void OnEnable() override { journal->push_back("shown"); }
    void OnDisable() override { journal->push_back("hidden"); }
};

// A world with the ad placements: an overlay (hidden) holding the fill bar.
struct AdsUtilityTest : ::testing::Test {
    // Declared before the world: its teardown still hides the overlay.
    Lines overlayJournal;
    CountingAdService ads;
    engine::World world;
    engine::HeadlessHost host{world};
    // Copied into the component when the scene is built. A test that wants another value
    // afterwards sets adLoadingDuration on the instance.
    float duration = 2.5f;
    int loads = 0;

    void SetUp() override {
        ads.InstallNow();  // services belong to a world: this one exists now
        world.SetBuildList({{"Gameplay", [this](engine::Scene& scene) {
                                 ++loads;
                                 scene.AddRoot(MakeAds());
                             }}});
        world.LoadSceneNow(0);
        host.StepFrame();
        ASSERT_TRUE(AdsUtility::Instance);
        // Drops whatever loading the scene has logged, so a test's journal begins with its own
        // requests.
        overlayJournal.clear();
    }

    std::unique_ptr<engine::SceneObject> MakeAds() {
        auto root = engine::SceneObject::Create("AdsUtility");
        auto& overlay = root->AddChild(engine::SceneObject::Create("Overlay"));
        overlay.AddComponent<Watch>().journal = &overlayJournal;
        // Hidden while the tree is still outside the scene, so a later "shown" comes from a
        // request.
        overlay.SetActive(false);
        auto& bar =
            overlay.AddChild(engine::SceneObject::Create("FillBar")).AddComponent<engine::Image>();
        bar.type = engine::ImageType::Filled;
        bar.fillAmount = 0;
        auto& utility = root->AddComponent<AdsUtility>();
        utility.loadingAdFillBar = &bar;
        utility.adLoadingDuration = duration;
        return root;
    }

    AdsUtility& Utility() { return *AdsUtility::Instance; }
    engine::Image& Bar() { return *Utility().loadingAdFillBar; }
    // The bar is a direct child of the overlay, so its parent is the object whose own active flag
    // is read.
    bool OverlayShown() { return Bar().GetSceneObject().Parent()->ActiveSelf(); }
    Lines Requests() {
        Lines out;
        for (const auto& r : ads.Requests()) {
            out.push_back(r.kind + " " + r.placement);
        }
        return out;
    }
};

TEST_F(AdsUtilityTest, RemovedAdsSilenceEveryInterstitialButNotRewarded) {
    world.Prefs().SetInt("RemoveAds", 1);
    int rewards = 0;
    Utility().ShowInterstitial("Level_Fail");
    Utility().ShowInterstitial([&] { ++rewards; }, "Level_Complete");
    Utility().ShowInterstitial_Static("InGame_Restart");
    EXPECT_FALSE(Utility().CanShowInterstitial());
    // Five seconds is twice the overlay's 2.5, so a countdown started by mistake would have made
    // its request by now.
    host.AdvanceSeconds(5);
    ads.Update();
    EXPECT_EQ(ads.readyQueries, 0) << "the service is not asked once ads are removed";
    EXPECT_TRUE(overlayJournal.empty());
    EXPECT_TRUE(Requests().empty());
    // The callback given to the second interstitial must not run either when the ad is refused.
    EXPECT_EQ(rewards, 0);

    Utility().ShowRewarded([&] { ++rewards; }, "X_Reward");
    EXPECT_TRUE(OverlayShown());
    // Three seconds covers the 2.5 of the countdown and the wait that closes the overlay.
    host.AdvanceSeconds(3);
    ads.Update();
    EXPECT_EQ(Requests(), Lines{"rewarded X_Reward"});
    EXPECT_EQ(rewards, 1);
}

TEST_F(AdsUtilityTest, AFailedGateShowsNothing) {
    ads.SetInterstitialReady(false);
    ads.SetRewardedOutcome(platform::RewardedOutcome::Unavailable);
    int ran = 0;
    Utility().ShowInterstitial("Level_Fail");
    Utility().ShowInterstitial([&] { ++ran; }, "Level_Complete");
    Utility().ShowInterstitial_Static("InGame_Restart");
    Utility().ShowRewarded([&] { ++ran; }, "X_Reward");
    host.AdvanceSeconds(5);
    ads.Update();
    // One query for each of the three interstitial calls is the least possible; the bound leaves
    // room for a call that asks more than once.
    EXPECT_GE(ads.readyQueries, 3);
    EXPECT_TRUE(overlayJournal.empty());
    // The refusal comes before the request, so an unavailable rewarded ad leaves no entry here.
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(ran, 0);
}

TEST_F(AdsUtilityTest, EachRequestFormAsksForItsOwnAd) {
    // Four countdowns overlap. At half a second they all end within the one second advanced below,
    // and the requests come out in the order of the calls.
    Utility().adLoadingDuration = 0.5f;
    int completions = 0;
    Utility().ShowInterstitial("a");
    Utility().ShowInterstitial([&] { ++completions; }, "b");
    Utility().ShowInterstitial_Static("c");
    Utility().ShowRewarded([&] { ++completions; }, "d");
    EXPECT_TRUE(Requests().empty()) << "nothing is asked for before the overlay has run";
    host.AdvanceSeconds(1);
    ads.Update();
    EXPECT_EQ(Requests(),
              (Lines{"interstitial a", "interstitial b", "interstitial_static c", "rewarded d"}));
    // Two calls passed a callback, "b" and "d"; the forms used for "a" and "c" take none here.
    EXPECT_EQ(completions, 2);
}

TEST_F(AdsUtilityTest, NoDurationAsksForTheAdAtOnceAndClosesTheOverlayWithinTheCall) {
    for (float d : {0.0f, -1.0f}) {
        SCOPED_TRACE(d);
        overlayJournal.clear();
        ads.ClearRequests();
        Utility().adLoadingDuration = d;
        // Starts away from zero, so the 0 expected below must have been written by the call.
        Bar().fillAmount = 0.4f;
        Utility().ShowInterstitial(nullptr, "Level_Fail");
        EXPECT_EQ(overlayJournal, (Lines{"shown", "hidden"}));
        EXPECT_FALSE(OverlayShown());
        EXPECT_EQ(Bar().fillAmount, 0.0f);
        EXPECT_EQ(Requests(), Lines{"interstitial Level_Fail"});
        // Running on shows that no countdown was left behind to ask a second time.
        host.AdvanceSeconds(2);
        EXPECT_EQ(Requests(), Lines{"interstitial Level_Fail"}) << "asked once";
    }
}

TEST_F(AdsUtilityTest, OverlayTimelineForTwoAndAHalfSeconds) {
    const double called = world.GetClock().Time();
    // A frame is 1/60 s. As the call makes the first pass itself, the summed time after n more
    // frames is (n + 1)/60, one frame ahead of the clock reading used below.
    const float dt = engine::HeadlessHost::FrameSeconds;
    Utility().ShowInterstitial(nullptr, "Level_Complete");
    EXPECT_EQ(overlayJournal, Lines{"shown"});
    // The pass made at the call counts the frame's delta already.
    EXPECT_NEAR(Bar().fillAmount, dt, 1e-5);

    double requestedAt = -1;
    double hiddenAt = -1;
    bool full = false;
    float lastFill = Bar().fillAmount;
    // The limit of five seconds ends the loop if the overlay never hides; hiddenAt then stays -1
    // and the checks after the loop fail.
    while (hiddenAt < 0 && world.GetClock().Time() - called < 5) {
        host.StepFrame();
        double since = world.GetClock().Time() - called;
        if (OverlayShown()) {
            EXPECT_GE(Bar().fillAmount, lastFill) << "the bar never falls back while shown";
            lastFill = Bar().fillAmount;
            if (since >= 1.0) {
                EXPECT_EQ(Bar().fillAmount, 1.0f) << "full from one second on, at " << since;
                full = true;
            }
            // Together with the check above, this leaves out the frame in which the sum arrives at
            // one second, where float rounding could fall on either side.
            if (since + dt < 1.0 - 1e-4) {
                EXPECT_LT(Bar().fillAmount, 1.0f) << since;
            }
        } else {
            hiddenAt = since;
        }
        // Keeps the first frame in which the request is seen. The overlay must still be up in it,
        // as hiding comes one frame later.
        if (requestedAt < 0 && !ads.Requests().empty()) {
            requestedAt = since;
            EXPECT_TRUE(OverlayShown()) << "the ad is asked for in the last pass";
        }
    }
    EXPECT_TRUE(full);
    ASSERT_GE(requestedAt, 0);
    // 2.5 s of summed frame deltas, the one counted at the call included.
    EXPECT_NEAR(requestedAt + dt, 2.5, dt + 1e-4);
    EXPECT_NEAR(hiddenAt - requestedAt, dt, 1e-4) << "hidden one wait later";
    EXPECT_EQ(Bar().fillAmount, 0.0f);
    EXPECT_EQ(Requests(), Lines{"interstitial Level_Complete"});
    EXPECT_EQ(overlayJournal, (Lines{"shown", "hidden"}));
}

TEST_F(AdsUtilityTest, TimeScaleZeroFreezesTheCountdown) {
    Utility().ShowInterstitial(nullptr, "InGame_Restart");
    // 29 frames and the pass at the call make 30 passes, 30/60 = 0.5 s, so the bar is half full.
    host.StepFrames(29);  // half a second with the pass at the call
    float fill = Bar().fillAmount;
    EXPECT_NEAR(fill, 0.5f, 1e-3);
    engine::Time::SetTimeScale(0);
    // Frames still run at scale zero, but their delta is zero, so neither the bar nor the time
    // counted towards the ad moves.
    host.StepFrames(600);  // ten seconds of real time
    EXPECT_TRUE(OverlayShown());
    EXPECT_EQ(Bar().fillAmount, fill);
    EXPECT_TRUE(Requests().empty());
    engine::Time::SetTimeScale(1);
    // 30 + 119 = 149 passes give 2.483 s, just short of 2.5. Two more give 2.517 s, which steps
    // over pass 150, where rounding could decide.
    host.StepFrames(119);
    EXPECT_TRUE(Requests().empty());
    host.StepFrames(2);
    EXPECT_EQ(Requests(), Lines{"interstitial InGame_Restart"});
}

TEST_F(AdsUtilityTest, OverlappingRequestsEachAskOnceAndTheLastToEndHides) {
    Utility().ShowInterstitial(nullptr, "first");
    // Sixty frames are one second, so the two ads fall due at about 2.5 and 3.5 seconds.
    host.StepFrames(60);
    Utility().ShowInterstitial(nullptr, "second");
    // Now at 2.6 seconds: the first countdown has asked and ended, and it must leave the overlay
    // up for the second.
    host.AdvanceSeconds(1.6);
    EXPECT_EQ(Requests(), Lines{"interstitial first"});
    EXPECT_TRUE(OverlayShown()) << "the second countdown still runs under the shared overlay";
    // At 3.8 seconds the second has ended too, and with no countdown left the overlay goes.
    host.AdvanceSeconds(1.2);
    EXPECT_EQ(Requests(), (Lines{"interstitial first", "interstitial second"}));
    EXPECT_FALSE(OverlayShown());
}

TEST_F(AdsUtilityTest, ADuplicateRemovesOnlyItsComponentAndCountdownsSurviveLoads) {
    AdsUtility* first = &Utility();
    Utility().ShowInterstitial(nullptr, "InGame_Restart");
    // Runs the scene builder again while the countdown is under way, which adds a second object
    // with a component of its own.
    world.ReloadActiveScene();
    host.StepFrame();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(AdsUtility::Instance.Get(), first);
    int utilities = 0;
    int holders = 0;
    world.ForEachLiveObject([&](engine::SceneObject& o) {
        utilities += static_cast<int>(o.GetComponents<AdsUtility>().size());
        holders += o.Name() == "AdsUtility" ? 1 : 0;
    });
    // The first object outlives its scene and the new one stays without its component, hence two
    // objects but one utility.
    EXPECT_EQ(utilities, 1);
    EXPECT_EQ(holders, 2) << "the duplicate's object stays";
    // With the frame stepped after the reload this passes 2.5 seconds. A single request shows that
    // the countdown was neither lost nor started twice.
    host.AdvanceSeconds(2.6);
    EXPECT_EQ(Requests(), Lines{"interstitial InGame_Restart"});
}

}  // namespace
