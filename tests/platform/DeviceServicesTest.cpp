#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ServicePump.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/ui/ButtonPresser.h"
#include "platform/BatteryStatus.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/ReviewClient.h"
#include "platform/ScriptedReviewClient.h"
#include "platform/SdlDeviceInfo.h"
#include "platform/TestReviewClient.h"

namespace {

using platform::BatteryStatus;
using platform::ReviewErrorCode;
using platform::ReviewInfo;
using Strings = std::vector<std::string>;

// ---- URL opener ----

TEST(UrlOpener, OnlyWebPagesReachTheBrowser) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/p?x=1", true},
        {"", false},
        {"file:///home/me/save.db", false},
        {"javascript:alert(1)", false},
        {"mailto:me@example.org", false},
        {"market://details?id=x", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {" https://example.org", false},
    };
    platform::RecordingUrlOpener browser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The recorder is shared by all cases, so it is emptied each time and its lists can be
        // compared whole. An address must land in exactly one of them, and the warning must appear
        // only for a refused one.
        browser.Clear();
        engine::LogCapture log;
        EXPECT_EQ(browser.Open(c.url), c.opened);
        EXPECT_EQ(browser.Opened(), c.opened ? Strings{c.url} : Strings{});
        EXPECT_EQ(browser.RefusedUrls(), c.opened ? Strings{} : Strings{c.url});
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "not an http or https address"),
                  !c.opened);
    }
}

TEST(UrlOpener, WithoutABrowserNothingOpens) {
    engine::LogCapture log;
    EXPECT_FALSE(platform::UrlOpener::Current().Open("https://example.org"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "No browser"));
    platform::RecordingUrlOpener browser;
    platform::UrlOpener::SetCurrent(&browser);
    EXPECT_TRUE(platform::UrlOpener::Current().Open("https://example.org"));
    // The recorder is a local object, so it is uninstalled before it goes and later tests start
    // from the built-in opener.
    platform::UrlOpener::SetCurrent(nullptr);
}

// ---- Device info ----

TEST(SdlDeviceInfo, PowerStatesReadAsBatteryLevelAndStatus) {
    struct Case {
        SDL_PowerState state;
        int percent;
        float level;
        BatteryStatus status;
    };
    // The level is the percentage divided by 100, so 12 gives 0.12, and 140 is held at 1.0. An
    // unknown percentage gives -1 but leaves the status alone: on battery with -1 still reads as
    // Discharging. Without a battery the percentage is ignored, so even 80 gives -1 and Unknown.
    const Case cases[] = {
        {SDL_POWERSTATE_ON_BATTERY, 12, 0.12f, BatteryStatus::Discharging},
        {SDL_POWERSTATE_CHARGING, 50, 0.5f, BatteryStatus::Charging},
        {SDL_POWERSTATE_CHARGED, 100, 1.0f, BatteryStatus::Full},
        {SDL_POWERSTATE_NO_BATTERY, -1, -1.0f, BatteryStatus::Unknown},
        {SDL_POWERSTATE_NO_BATTERY, 80, -1.0f, BatteryStatus::Unknown},
        {SDL_POWERSTATE_UNKNOWN, -1, -1.0f, BatteryStatus::Unknown},
        {SDL_POWERSTATE_ON_BATTERY, -1, -1.0f, BatteryStatus::Discharging},
        {SDL_POWERSTATE_ON_BATTERY, 140, 1.0f, BatteryStatus::Discharging},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.percent));
        auto [level, status] = platform::SdlDeviceInfo::Battery(c.state, c.percent);
        EXPECT_FLOAT_EQ(level, c.level);
        EXPECT_EQ(status, c.status);
    }
}

// Both names are trimmed, as the line break at their end shows. A product name of blanks alone
// counts as missing and the host name steps in; with neither, the model is empty.
TEST(SdlDeviceInfo, TheModelIsTheProductNameElseTheHostName) {
    using platform::SdlDeviceInfo;
    EXPECT_EQ(SdlDeviceInfo::ModelFrom("ThinkBox T1\n", "desk"), "ThinkBox T1");
    EXPECT_EQ(SdlDeviceInfo::ModelFrom("  \n", "desk\n"), "desk");
    EXPECT_EQ(SdlDeviceInfo::ModelFrom("", ""), "");
}

TEST(SdlDeviceInfo, WhatTheCommandLineFixedIsReported) {
    platform::SdlDeviceInfo plain;
    EXPECT_FALSE(plain.FixedQualityLevel());
    EXPECT_FALSE(plain.FixedRenderScale());
    EXPECT_EQ(plain.MaxQualityLevel(), 2);
    // The 0.5 comes back as the fixed render scale, and the two 1s as the fixed quality level and
    // the highest level, which is 2 when nothing is given.
    platform::SdlDeviceInfo fixed({1, 0.5f, 1});
    EXPECT_EQ(fixed.FixedQualityLevel(), 1);
    EXPECT_EQ(fixed.FixedRenderScale(), 0.5f);
    EXPECT_EQ(fixed.MaxQualityLevel(), 1);
    EXPECT_GT(fixed.SystemMemorySize(), 0) << "the system's figure needs no window";
}

TEST(BatteryStatus, NamesReadBack) {
    for (BatteryStatus s :
         {BatteryStatus::Unknown, BatteryStatus::Charging, BatteryStatus::Discharging,
          BatteryStatus::NotCharging, BatteryStatus::Full}) {
        EXPECT_EQ(platform::BatteryStatusFromName(platform::BatteryStatusName(s)), s);
    }
    // The lookup wants the exact name. The enumerator's own spelling is not one, so it gives no
    // value, just as the empty string does.
    EXPECT_FALSE(platform::BatteryStatusFromName("Charging"));
    EXPECT_FALSE(platform::BatteryStatusFromName(""));
}

// ---- Review flow ----

struct Answers {
    // One entry per answered request: the error and, on success, the token.
    std::vector<std::pair<ReviewErrorCode, std::optional<ReviewInfo>>> requests;
    std::vector<ReviewErrorCode> launches;
    // The callbacks hold a pointer to this object, so it must stay in place and alive until the
    // last pending answer has arrived.
    platform::ReviewClient::RequestDone Request() {
        return [this](ReviewErrorCode e, std::optional<ReviewInfo> i) {
            requests.emplace_back(e, std::move(i));
        };
    }
    platform::ReviewClient::LaunchDone Launch() {
        return [this](ReviewErrorCode e) { launches.push_back(e); };
    }
};

TEST(ScriptedReviewClient, AnswersComeAtTheNextUpdateAsScripted) {
    platform::ScriptedReviewClient store;
    Answers a;
    store.RequestReviewFlow(a.Request());
    EXPECT_TRUE(a.requests.empty()) << "never at once";
    store.Update();
    ASSERT_EQ(a.requests.size(), 1u);
    EXPECT_EQ(a.requests[0].first, ReviewErrorCode::NoError);
    ASSERT_TRUE(a.requests[0].second);
    // Copied out, because the next answer may make the vector reallocate.
    const ReviewInfo token = *a.requests[0].second;

    store.SetRequestOutcome(ReviewErrorCode::InternalError);
    store.RequestReviewFlow(a.Request());
    store.Update();
    EXPECT_EQ(a.requests[1].first, ReviewErrorCode::InternalError);
    EXPECT_FALSE(a.requests[1].second) << "no token with an error";

    store.SetLaunchOutcome(ReviewErrorCode::Unavailable);
    store.LaunchReviewFlow(token, a.Launch());
    // The outcome is fixed when a launch is made, not when it is answered: the first launch still
    // reports Unavailable although NoError is set before the update. A launch also spends its
    // token even when it fails, so the second one gets InvalidRequest.
    store.SetLaunchOutcome(ReviewErrorCode::NoError);
    store.LaunchReviewFlow(token, a.Launch());                 // used already
    store.LaunchReviewFlow(ReviewInfo{"forged"}, a.Launch());  // never given
    store.Update();
    EXPECT_EQ(a.launches, (std::vector<ReviewErrorCode>{ReviewErrorCode::Unavailable,
                                                        ReviewErrorCode::InvalidRequest,
                                                        ReviewErrorCode::InvalidRequest}));
    EXPECT_EQ(store.Pending(), 0u);
}

TEST(ReviewClient, WithoutAStoreEveryStepFails) {
    Answers a;
    // The built-in client calls back inside the call itself, so no update is needed before the
    // answers are checked.
    platform::ReviewClient::Current().RequestReviewFlow(a.Request());
    platform::ReviewClient::Current().LaunchReviewFlow(ReviewInfo{"x"}, a.Launch());
    ASSERT_EQ(a.requests.size(), 1u);
    EXPECT_EQ(a.requests[0].first, ReviewErrorCode::Unavailable);
    EXPECT_EQ(a.launches, std::vector<ReviewErrorCode>{ReviewErrorCode::Unavailable});
}

// The desktop's review dialog in a headless world, pumped once a frame as the game does.
struct TestReviewClientTest : ::testing::Test {
    engine::World world;
    // Built on the world above it, so the world must be declared first.
    engine::HeadlessHost host{world};
    platform::TestReviewClient store;
    Answers a;

    void SetUp() override {
        world.AddSubsystem<app::ServicePump>();
        // The scene builds nothing of its own; the dialog is added by the store when a launch
        // needs it.
        world.SetBuildList({{"Game", [](engine::Scene&) {}}});
        ASSERT_TRUE(world.LoadSceneNow(0));
        platform::ReviewClient::SetCurrent(&store);
    }
    void TearDown() override { platform::ReviewClient::SetCurrent(nullptr); }

    // Goes through a whole request and runs one frame to have it answered. The token is read
    // without a check, so this works only while requests succeed. Each call leaves another entry
    // in a.requests.
    ReviewInfo Token() {
        store.RequestReviewFlow(a.Request());
        host.StepFrame();
        return *a.requests.back().second;
    }
    // False when the press did not go through, as for the submit button before a star is chosen.
    bool Press(const char* name) {
        return engine::ButtonPresser::PressButtonByName(world, name).Ok();
    }
};

TEST_F(TestReviewClientTest, TheDialogShowsTheStarsAndEndsWithoutErrorEitherWay) {
    // The order matters: the submitting pass records 4 stars, and the second pass then proves that
    // closing with "not now" leaves that 4 untouched.
    for (const char* close : {"ReviewSubmit", "ReviewNotNow"}) {
        SCOPED_TRACE(close);
        a.launches.clear();
        // Token() runs as an argument, so its frame has passed before the launch is made and
        // cannot answer it.
        store.LaunchReviewFlow(Token(), a.Launch());
        ASSERT_TRUE(store.Dialog().Shown());
        const bool submitting = std::string(close) == "ReviewSubmit";
        if (submitting) {
            EXPECT_FALSE(Press("ReviewSubmit")) << "no stars chosen yet";
            ASSERT_TRUE(Press("ReviewStar_4"));
            EXPECT_EQ(store.Dialog().Stars(), 4);
        }
        ASSERT_TRUE(Press(close));
        EXPECT_FALSE(store.Dialog().Shown());
        EXPECT_TRUE(a.launches.empty()) << "answered from the next update";
        host.StepFrame();
        EXPECT_EQ(a.launches, std::vector<ReviewErrorCode>{ReviewErrorCode::NoError});
        EXPECT_EQ(store.SubmittedStars(), 4) << "only a submit records the stars";
    }
}

TEST_F(TestReviewClientTest, UnknownTokensAndGoneWorldsEndTheLaunch) {
    store.LaunchReviewFlow(ReviewInfo{"forged"}, a.Launch());
    host.StepFrame();
    EXPECT_EQ(a.launches, std::vector<ReviewErrorCode>{ReviewErrorCode::InvalidRequest});
    EXPECT_FALSE(store.Dialog().Valid()) << "nothing was shown";

    // The dialog goes with its world; the launch waiting on it never answers into the next.
    ReviewInfo token = Token();
    {
        engine::World other;
        engine::HeadlessHost otherHost(other);
        other.AddSubsystem<app::ServicePump>();
        other.SetBuildList({{"Game", [](engine::Scene&) {}}});
        other.LoadSceneNow(0);
        // The dialog is built in the inner world and goes when the block ends, while the launch is
        // still waiting for a button.
        store.LaunchReviewFlow(token, a.Launch());
        ASSERT_TRUE(store.Dialog().Shown());
    }
    host.StepFrames(2);
    // The one entry is the forged launch from the start. Two frames of the outer world add nothing
    // for the launch whose dialog has gone.
    EXPECT_EQ(a.launches.size(), 1u);
    EXPECT_FALSE(store.Dialog().Valid());
    // Needs a new token, since the earlier one was spent on the lost launch.
    store.LaunchReviewFlow(Token(), a.Launch());
    EXPECT_TRUE(store.Dialog().Shown()) << "built again in the world that runs now";
}

}  // namespace
