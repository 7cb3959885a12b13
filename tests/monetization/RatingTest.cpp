/*
 * Runs the star panel and the store's review flow together against a scripted store that answers
 * one step per frame, and checks what ends up in the prefs, the analytics, the store's log and the
 * browser. A typical test calls Start, which loads the scene and waits for the early token
 * request, then Choose and Submit, and then reads the results. The recorders outlive the worlds,
 * so a test that renews the world in a loop has to clear them or compare counts. Panel and flow
 * are reached through static instance pointers, which are filled once a scene is running.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServicePump.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "monetization/AppRating.h"
#include "monetization/FakeRating.h"
#include "platform/AnalyticsRecorder.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/ScriptedReviewClient.h"

namespace {

using monetization::AppRating;
using monetization::FakeRating;
using platform::ReviewErrorCode;
using Launch = platform::ScriptedReviewClient::Launch;
using Strings = std::vector<std::string>;

const platform::StoreListing Store{"https://store.example.org", "org.example.game"};
const std::string StorePage = "https://store.example.org/store/apps/details?id=org.example.game";

// A scene with the star panel (hidden, five dark stars, Submit hidden) and, when asked, the
// store's review flow, on a scripted store and a recording browser.
struct RatingTest : ::testing::Test {
    platform::ScriptedReviewClient store;
    platform::RecordingUrlOpener browser;
    platform::AnalyticsRecorder analytics;
    std::unique_ptr<engine::World> run = NewWorld();
    // Read by Build when a scene loads, not when a world is made, so it must be set before the
    // load.
    bool withReview = true;

    void SetUp() override { InstallServices(); }
    // The services belong to the world: each new one gets them again.
    void InstallServices() {
        platform::ReviewClient::SetCurrent(&store);
        platform::UrlOpener::SetCurrent(&browser);
        platform::Analytics::SetCurrent(&analytics);
    }
    // The world quits first, while the services that its objects use are still installed.
    void TearDown() override {
        World().Quit();
        platform::ReviewClient::SetCurrent(nullptr);
        platform::UrlOpener::SetCurrent(nullptr);
        platform::Analytics::SetCurrent(nullptr);
    }

    // Runs again on a reload, which therefore makes a second AppRating as well as a new panel.
    // Submit is not hidden here; the tests expect it hidden once the panel is offered.
    void Build(engine::Scene& scene) {
        auto root = engine::SceneObject::Create("FakeRating");
        auto& rating = root->AddComponent<FakeRating>();
        rating.storeListing = Store;
        engine::SceneObject& popup = root->AddChild(engine::SceneObject::Create("RatePopup"));
        for (int i = 1; i <= 5; ++i) {
            engine::SceneObject& lit =
                popup.AddChild(engine::SceneObject::Create("Star_" + std::to_string(i) + "_Lit"));
            lit.SetActive(false);
            rating.stars.emplace_back(&lit);
        }
        rating.Submit = &popup.AddChild(engine::SceneObject::Create("RateSubmit"))
                             .AddComponent<engine::Button>();
        popup.SetActive(false);
        rating.Popup = &popup;
        scene.AddRoot(std::move(root));
        if (withReview) {
            // The flow gets a root of its own, because it outlives a scene load while the panel
            // goes with its scene.
            auto review = engine::SceneObject::Create("AppRating");
            review->AddComponent<AppRating>().storeListing = Store;
            scene.AddRoot(std::move(review));
        }
    }

    std::unique_ptr<engine::World> NewWorld() {
        auto w = std::make_unique<engine::World>();
        w->AddSubsystem<app::ServicePump>();
        w->SetBuildList({{"Gameplay", [this](engine::Scene& scene) { Build(scene); }}});
        return w;
    }
    engine::World& World() { return *run; }
    // A new run: the old world, and everything that outlived its loads, goes.
    void Renew() {
        // Quitting comes first because NewWorld builds the next world before the assignment
        // destroys the old one.
        run->Quit();
        run = NewWorld();
        InstallServices();
    }
    void Frames(int n) { engine::HeadlessHost(World()).StepFrames(n); }
    void Start(bool review = true) {
        withReview = review;
        World().LoadSceneNow(0);
        Frames(3);  // the early request is answered
    }
    // Offers the panel and picks the stars, as the player does.
    void Choose(int stars) {
        Panel().ShowFakeRatingPanel();
        Panel().Rate(stars);
    }
    // Looked up anew on each call, so it follows a reload. It needs a loaded scene: without a
    // panel there is nothing to dereference.
    FakeRating& Panel() { return *FakeRating::instance; }
    bool PopupShown() { return Panel().Popup->ActiveSelf(); }
    bool SubmitShown() { return Panel().Submit->GetSceneObject().ActiveSelf(); }
    int Lit() {
        int n = 0;
        for (const auto& star : Panel().stars) {
            n += star->ActiveSelf();
        }
        return n;
    }
    // A failed click leaves this helper but not the calling test, since ASSERT returns from the
    // function it stands in.
    void Submit() {
        ASSERT_TRUE(Panel().Submit->Click());
        Frames(8);  // the store answers every step a frame later
    }
    // The default -99 tells a missing key from a stored 0.
    int Pref(const char* key) { return World().Prefs().GetInt(key, -99); }
    std::vector<Strings> Events() {
        std::vector<Strings> out;
        for (const auto& e : analytics.Events()) {
            out.push_back(e.values);
        }
        return out;
    }
};

TEST_F(RatingTest, ThePanelIsOfferedUntilAnyRatingWasGiven) {
    struct Case {
        int isRated;
        bool shown;
    };
    // Unlike RemoveAds, this flag does not need to be exactly 1: both 2 and -1 count as rated and
    // keep the panel away.
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{-1, false}}) {
        SCOPED_TRACE(c.isRated);
        World().Prefs().SetInt("IsRated", c.isRated);
        World().LoadSceneNow(0);
        Frames(1);
        // Started after the load, so it holds the messages of the offer and not those of the scene
        // start.
        engine::LogCapture log;
        Panel().ShowFakeRatingPanel();
        EXPECT_EQ(PopupShown(), c.shown);
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Error, c.shown ? "IsRated: false" : "IsRated: true"));
    }
}

TEST_F(RatingTest, StarsLightUpToTheChoiceAndSubmitWaitsForOne) {
    Start();
    Panel().ShowFakeRatingPanel();
    EXPECT_FALSE(SubmitShown());
    EXPECT_EQ(Panel().StarsCount, 0);
    Panel().Rate(5);
    EXPECT_EQ(Lit(), 5);
    EXPECT_TRUE(SubmitShown());
    // Going from 5 to 2 must put stars 3 to 5 out again, not just light the first two.
    Panel().Rate(2);
    EXPECT_EQ(Lit(), 2);
    EXPECT_TRUE(Panel().stars[0]->ActiveSelf() && Panel().stars[1]->ActiveSelf());
    EXPECT_EQ(Panel().StarsCount, 2);
}

TEST_F(RatingTest, EveryRatingIsKeptAndOnlyFourStarsOrMoreGoToTheStore) {
    struct Case {
        int stars;
        bool launched;
    };
    for (const Case& c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{5, true}}) {
        SCOPED_TRACE(c.stars);
        World().Prefs().SetInt("IsRated", 0);
        analytics.Clear();
        // The store's log runs on through Renew: in the 5-star case it already holds the launch
        // from the 4-star case, so the difference is what counts.
        const size_t launchesBefore = store.Launches().size();
        Renew();
        Start();
        Choose(c.stars);
        engine::LogCapture log;
        Submit();
        EXPECT_EQ(Pref("IsRated"), 1);
        EXPECT_EQ(Pref("Rating"), c.stars);
        EXPECT_EQ(Events(), (std::vector<Strings>{{"Rate", std::to_string(c.stars)}}));
        EXPECT_FALSE(PopupShown());
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "Rate Original"), c.launched);
        EXPECT_EQ(store.Launches().size() - launchesBefore, c.launched ? 1u : 0u);
        EXPECT_TRUE(browser.Opened().empty()) << "the store's flow went well";
    }
}

TEST_F(RatingTest, AFailedLaunchOpensTheStorePage) {
    Start();
    ASSERT_TRUE(AppRating::instance->_playReviewInfo) << "the early request brought a token";
    // Set after the early request was answered, so the token is good and it is the launch that
    // fails.
    store.SetLaunchOutcome(ReviewErrorCode::InternalError);
    Choose(5);
    Submit();
    EXPECT_EQ(store.Launches(),
              (std::vector<Launch>{{"review-1", ReviewErrorCode::InternalError}}));
    EXPECT_EQ(browser.Opened(), Strings{StorePage});
    EXPECT_FALSE(AppRating::instance->_playReviewInfo) << "a token is used once";
}

TEST_F(RatingTest, AfterAFailedEarlyRequestALaunchAsksAgainWithTheStorePageAsFallback) {
    struct Case {
        ReviewErrorCode second;
        std::vector<Launch> launches;
        Strings opened;
    };
    // Both cases fail the early request. If the second request fails too, nothing is launched and
    // the page opens. If it succeeds, its token is review-1, since a failed request uses up no
    // number.
    const Case cases[] = {
        {ReviewErrorCode::Unavailable, {}, {StorePage}},
        {ReviewErrorCode::NoError, {{"review-1", ReviewErrorCode::NoError}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.second));
        platform::ScriptedReviewClient fresh;
        browser.Clear();
        fresh.SetRequestOutcome(ReviewErrorCode::Unavailable);
        Renew();
        // Renew installs the shared store again, so the fresh one goes in after it, and before
        // Start, whose load sends the early request.
        platform::ReviewClient::SetCurrent(&fresh);
        Start();
        EXPECT_FALSE(AppRating::instance->_playReviewInfo);
        EXPECT_TRUE(browser.Opened().empty()) << "the early request fails silently";
        fresh.SetRequestOutcome(c.second);
        Choose(4);
        Submit();
        EXPECT_EQ(fresh.Requests(),
                  (std::vector<ReviewErrorCode>{ReviewErrorCode::Unavailable, c.second}));
        EXPECT_EQ(fresh.Launches(), c.launches);
        EXPECT_EQ(browser.Opened(), c.opened);
        // The fresh client dies at the end of this pass, so the shared one takes its place.
        platform::ReviewClient::SetCurrent(&store);
    }
}

TEST_F(RatingTest, TwoLaunchesInARowFetchASecondToken) {
    Start();
    AppRating& review = *AppRating::instance;
    review.RateAndReview();
    Frames(8);
    // The first launch spent review-1, so this call has to request again before it can launch.
    review.RateAndReview();
    Frames(8);
    EXPECT_EQ(store.Requests().size(), 2u);
    EXPECT_EQ(store.Launches(), (std::vector<Launch>{{"review-1", ReviewErrorCode::NoError},
                                                     {"review-2", ReviewErrorCode::NoError}}));
    EXPECT_TRUE(browser.Opened().empty());
}

TEST_F(RatingTest, ALaunchDuringTheEarlyRequestStopsItAndAsksWithFallback) {
    withReview = true;
    // Start is not used here: its three frames would let the store answer before the launch is
    // asked for.
    World().LoadSceneNow(0);
    Frames(1);  // the early request is out, not answered
    ASSERT_EQ(store.Requests().size(), 1u);
    AppRating& review = *AppRating::instance;
    review.RateAndReview();
    Frames(8);
    // The stopped request's token arrives, but only the new request's is launched.
    EXPECT_EQ(store.Requests().size(), 2u);
    EXPECT_EQ(store.Launches(), (std::vector<Launch>{{"review-2", ReviewErrorCode::NoError}}));
}

TEST_F(RatingTest, WithoutAReviewFlowAGoodRatingOpensTheStorePage) {
    // The panel's own storeListing is the one listing in this scene, and the page must still open.
    Start(false);
    ASSERT_FALSE(AppRating::instance);
    Choose(4);
    engine::LogCapture log;
    Submit();
    EXPECT_EQ(Pref("Rating"), 4);
    EXPECT_EQ(browser.Opened(), Strings{StorePage});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No review flow registered"));
}

TEST_F(RatingTest, OneReviewFlowForTheRunAndTheNewestPanelWins) {
    Start();
    // A plain pointer is enough to compare identity. The panel below is held in a Ref instead,
    // which turns false once its object is destroyed.
    AppRating* review = AppRating::instance.Get();
    engine::Ref<FakeRating> first = FakeRating::instance;
    World().ReloadActiveScene();
    Frames(2);
    EXPECT_EQ(AppRating::instance.Get(), review) << "it survives the load";
    int flows = 0;
    World().ForEachLiveObject([&](engine::SceneObject& o) { flows += o.Name() == "AppRating"; });
    EXPECT_EQ(flows, 1) << "the load's second one destroyed itself";
    EXPECT_EQ(store.Requests().size(), 1u) << "and asked for nothing";
    EXPECT_FALSE(first) << "the panel goes with its scene";
    EXPECT_TRUE(FakeRating::instance);

    // Two panels at once: the older one goes.
    auto extra = engine::SceneObject::Create("SecondPanel");
    extra->AddComponent<FakeRating>();
    // Until the new object is added to the world, instance still names the scene's panel, so this
    // picks the older one.
    FakeRating* older = FakeRating::instance.Get();
    engine::Ref<FakeRating> olderRef(older);
    World().Add(std::move(extra));
    Frames(1);
    EXPECT_FALSE(olderRef);
    EXPECT_EQ(FakeRating::instance->GetSceneObject().Name(), "SecondPanel");
}

TEST(StoreListing, ThePageIsThePathAndQueryTheStoreDefines) {
    struct Case {
        platform::StoreListing listing;
        const char* address;
    };
    // A trailing slash on the base must not double up. In the third id an unescaped & would begin
    // another parameter and # a fragment, hence %26 and %23.
    const Case cases[] = {
        {{"https://store.example.org", "org.example.game"},
         "https://store.example.org/store/apps/details?id=org.example.game"},
        {{"https://store.example.org/", "org.example.game"},
         "https://store.example.org/store/apps/details?id=org.example.game"},
        {{"https://store.example.org", "a b&c=d#e"},
         "https://store.example.org/store/apps/details?id=a%20b%26c%3Dd%23e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.listing.Address(), c.address);
    }
}

}  // namespace
