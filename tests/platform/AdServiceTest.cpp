/*
 * Checks the ad service from two sides: a scripted one that records what was asked of it, and the
 * built-in one used when none is installed. In the scripted service, asking for an ad and closing
 * it are separate steps: a shown ad stays open until the next Update, which closes it and runs the
 * action it earned. Actions and test bodies write into one journal, so the order of entries shows
 * when an action ran. Ad removal and policy consent come from the prefs of the current world, and
 * the privacy page goes through the current browser opener.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/World.h"
#include "platform/AdService.h"
#include "platform/RecordingUrlOpener.h"
#include "platform/ScriptedAdService.h"

namespace platform {
// Readable failure messages for request logs.
void PrintTo(const AdRequest& r, std::ostream* os) {
    *os << "{" << r.kind << ", '" << r.placement << "', " << (r.shown ? "shown" : "not shown")
        << "}";
}
}  // namespace platform

using platform::AdRequest;
using platform::AdService;
using platform::RewardedOutcome;
using platform::ScriptedAdService;

namespace {

using Journal = std::vector<std::string>;

// A scripted service in a world, with a journal that actions and the test write into.
struct AdServiceScripted : ::testing::Test {
    engine::World world;
    ScriptedAdService ads;
    // The system browser, as the privacy page reaches it.
    platform::RecordingUrlOpener browser;
    Journal journal;

    void SetUp() override { platform::UrlOpener::SetCurrent(&browser); }

    // The text is copied into the action, but the journal is reached through the fixture, which
    // must outlive it. Running an action twice leaves two entries.
    std::function<void()> Note(std::string what) {
        return [this, what] { journal.push_back(what); };
    }
};

TEST_F(AdServiceScripted, RewardedOutcomes) {
    struct Case {
        RewardedOutcome outcome;
        bool ready;
        bool shown;
        Journal expected;
    };
    // With Earn, ShowRewarded returns first (asked), the next Update closes the ad (reward), and
    // the second Update adds nothing. Skip shows an ad without a reward; Unavailable shows none
    // and drops the action.
    const Case cases[] = {
        {RewardedOutcome::Earn, true, true, {"asked", "reward", "frame 1", "frame 2"}},
        {RewardedOutcome::Skip, true, true, {"asked", "frame 1", "frame 2"}},
        {RewardedOutcome::Unavailable, false, false, {"asked", "frame 1", "frame 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        ScriptedAdService service;
        journal.clear();
        service.SetRewardedOutcome(c.outcome);
        EXPECT_EQ(service.IsRewardedReady(), c.ready);

        service.ShowRewarded(Note("reward"), "double_coins");
        journal.push_back("asked");
        service.Update();  // the ad closes here
        journal.push_back("frame 1");
        service.Update();
        journal.push_back("frame 2");

        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(service.Requests(),
                  (std::vector<AdRequest>{{"rewarded", "double_coins", c.shown}}));
    }
}

TEST_F(AdServiceScripted, OutcomeIsFixedWhenTheAdIsRequested) {
    ads.ShowRewarded(Note("reward A"), "a");
    // A was asked for under Earn and keeps it. B falls under Skip and C under Earn again, so one
    // Update closes three ads and rewards two.
    ads.SetRewardedOutcome(RewardedOutcome::Skip);
    ads.ShowRewarded(Note("reward B"), "b");
    ads.SetRewardedOutcome(RewardedOutcome::Earn);
    ads.ShowRewarded(Note("reward C"), "c");
    EXPECT_EQ(ads.OpenAdCount(), 3u);
    ads.Update();
    EXPECT_EQ(journal, (Journal{"reward A", "reward C"}));
    EXPECT_EQ(ads.OpenAdCount(), 0u);
}

TEST_F(AdServiceScripted, AdRequestedFromARewardClosesOnTheFollowingFrame) {
    ads.ShowRewarded(
        [this] {
            // This runs inside Update and adds an ad while others are being closed. The new one
            // must wait for the next Update, or a chain of rewards could keep a single frame busy
            // without end.
            journal.push_back("first reward");
            ads.ShowRewarded(Note("second reward"), "chain");
        },
        "start");
    ads.Update();
    EXPECT_EQ(journal, (Journal{"first reward"}));
    ads.Update();
    EXPECT_EQ(journal, (Journal{"first reward", "second reward"}));
    ads.Update();
    EXPECT_EQ(journal.size(), 2u) << "each reward runs exactly once";
}

TEST_F(AdServiceScripted, EmptyRewardActionIsHarmless) {
    // Calling an empty std::function throws, so the service has to check before it runs the action
    // on closing.
    ads.ShowRewarded({}, "nothing");
    ads.ShowInterstitial(std::function<void()>(), "nothing");
    ads.Update();
    EXPECT_EQ(ads.Requests().size(), 2u);
}

// Interstitials need a ready ad and no purchased ad removal; the completion action runs
// exactly once either way, when the ad closes or at once if none was shown.
TEST_F(AdServiceScripted, InterstitialGates) {
    struct Case {
        bool ready;
        int removeAds;
        bool shown;
        Journal expected;
    };
    // When an ad is shown, done comes from the first Update, after asked. Otherwise it runs inside
    // ShowInterstitial and lands before asked.
    const Case cases[] = {
        {true, 0, true, {"asked", "done", "frame 2"}},
        {false, 0, false, {"done", "asked", "frame 2"}},
        {true, 1, false, {"done", "asked", "frame 2"}},
        {false, 1, false, {"done", "asked", "frame 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ready " << c.ready << " removeAds " << c.removeAds);
        ScriptedAdService service;
        journal.clear();
        // Stored after the service was made, so the pref has to be read at the time of the
        // request.
        world.Prefs().SetInt("RemoveAds", c.removeAds);
        service.SetInterstitialReady(c.ready);
        // Readiness follows the scripted value alone: with ready true and RemoveAds 1 this is
        // still true, though no ad is shown.
        EXPECT_EQ(service.IsInterstitialReady(), c.ready);

        service.ShowInterstitial(Note("done"), "level_end");
        journal.push_back("asked");
        service.Update();
        service.Update();
        journal.push_back("frame 2");
        service.ShowInterstitial("menu");
        service.ShowStaticInterstitial("level_start");
        service.Update();

        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(service.Requests(), (std::vector<AdRequest>{
                                          {"interstitial", "level_end", c.shown},
                                          {"interstitial", "menu", c.shown},
                                          {"interstitial_static", "level_start", c.shown},
                                      }));
    }
}

TEST_F(AdServiceScripted, RemovingAdsHidesBannersButNotRewardedAds) {
    world.Prefs().SetInt("RemoveAds", 1);
    ads.ShowBanner();
    EXPECT_FALSE(ads.BannerVisible());
    ads.ShowRewarded(Note("reward"), "revive");
    ads.Update();
    EXPECT_EQ(journal, (Journal{"reward"}));

    world.Prefs().SetInt("RemoveAds", 0);
    ads.ShowBanner();
    EXPECT_TRUE(ads.BannerVisible());
    ads.HideBanner();
    EXPECT_FALSE(ads.BannerVisible());
    EXPECT_EQ(ads.Requests(), (std::vector<AdRequest>{
                                  {"banner", "", false},
                                  {"rewarded", "revive", true},
                                  {"banner", "", true},
                                  {"banner_hide", "", false},
                              }));
}

TEST_F(AdServiceScripted, EveryRequestIsRecordedInOrder) {
    ads.SetPrivacyPolicyUrl("https://example.org/privacy");
    // Skip affects the reward and not the display, so free_unit is still recorded as shown.
    ads.SetRewardedOutcome(RewardedOutcome::Skip);
    ads.ShowBanner();
    ads.ShowInterstitial("shop");
    ads.ShowRewarded(Note("reward"), "free_unit");
    ads.PostponeAppOpen();
    ads.OpenPrivacyPolicy();
    ads.HideBanner();
    ads.ShowStaticInterstitial("battle_lost");
    // The log also keeps calls that show nothing, with shown false. The privacy entry carries its
    // address in the placement field.
    EXPECT_EQ(ads.Requests(), (std::vector<AdRequest>{
                                  {"banner", "", true},
                                  {"interstitial", "shop", true},
                                  {"rewarded", "free_unit", true},
                                  {"postpone_app_open", "", false},
                                  {"privacy_policy", "https://example.org/privacy", true},
                                  {"banner_hide", "", false},
                                  {"interstitial_static", "battle_lost", true},
                              }));
    EXPECT_EQ(browser.Opened(), std::vector<std::string>{"https://example.org/privacy"});
    ads.ClearRequests();
    EXPECT_TRUE(ads.Requests().empty());
}

TEST_F(AdServiceScripted, PrivacyPageMustBeAWebAddress) {
    struct Case {
        const char* url;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org", true},
        {"HTTPS://Example.org/p?x=1", true},
        {"", false},
        {"file:///save.db", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///no-host", false},
        {"httpx://example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {" https://example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AdService::IsWebUrl(c.url), c.opened);
        ScriptedAdService service;
        service.SetPrivacyPolicyUrl(c.url);
        // The browser is shared by the cases, so its lists are emptied for the counts below.
        browser.Clear();
        engine::LogCapture log;
        service.OpenPrivacyPolicy();
        EXPECT_EQ(service.Requests(),
                  (std::vector<AdRequest>{{"privacy_policy", c.url, c.opened}}));
        EXPECT_EQ(log.Contains(engine::LogLevel::Warning, "not an http or https address"),
                  !c.opened);
        // A refused address never reaches the browser.
        EXPECT_EQ(browser.Opened().size(), c.opened ? 1u : 0u);
        // The opener keeps a refused address in its own list, so a refusal can be told from a call
        // that was not made.
        EXPECT_EQ(browser.RefusedUrls().size(), c.opened ? 0u : 1u);
    }
}

TEST_F(AdServiceScripted, PostponeAppOpenCountsFromNow) {
    ads.SetAppOpenDelay(10.0);
    // Thirty steps of 0.1 bring the clock to about 3 s. A float cannot hold 0.1 exactly, so the
    // time is read back rather than assumed.
    for (int i = 0; i < 30; ++i) {
        world.Step(0.1f);
    }
    double now = world.GetClock().UnscaledTime();
    ASSERT_GT(now, 2.9);
    ads.PostponeAppOpen();
    EXPECT_DOUBLE_EQ(ads.AppOpenBlockedUntil(), now + 10.0);
    world.Step(0.1f);
    // A second call sets the limit afresh from the new time, about 3.1 + 10 = 13.1, and does not
    // add to the earlier 13.0.
    ads.PostponeAppOpen();
    EXPECT_DOUBLE_EQ(ads.AppOpenBlockedUntil(), world.GetClock().UnscaledTime() + 10.0);
}

TEST_F(AdServiceScripted, ScriptedValuesReachTheQueries) {
    // A new scripted service has ads ready without any setup, which other tests here rely on.
    EXPECT_TRUE(ads.IsInterstitialReady());
    EXPECT_TRUE(ads.IsRewardedReady());
    EXPECT_FLOAT_EQ(ads.DeviceMemoryGb(), 4.0f);
    EXPECT_EQ(ads.RemoteSettings(), platform::RemoteAdSettings{});

    ads.SetDeviceMemoryGb(1.5f);
    ads.SetRemoteSettings({.ShowAdBlockerPanel = true, .AdBlockerAfterXLevel = 7});
    EXPECT_FLOAT_EQ(ads.DeviceMemoryGb(), 1.5f);
    EXPECT_TRUE(ads.RemoteSettings().ShowAdBlockerPanel);
    EXPECT_EQ(ads.RemoteSettings().AdBlockerAfterXLevel, 7);
}

// Only the value 1 counts; a missing key or no world at all means "no".
TEST(AdServicePreferences, FlagsFollowThePreferences) {
    struct Case {
        std::optional<int> removeAds;
        std::optional<int> policy;
        bool adsRemoved;
        bool policyAccepted;
    };
    // Here nullopt leaves the key unset, a different state from a stored 0 but with the same
    // answer. The two flags are independent, as the second and third rows show.
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {1, std::nullopt, true, false},
        {std::nullopt, 1, false, true},
        {1, 1, true, true},
        {0, 0, false, false},
        {2, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.removeAds.value_or(-99) << " / " << c.policy.value_or(-99));
        engine::World world;
        if (c.removeAds) {
            world.Prefs().SetInt("RemoveAds", *c.removeAds);
        }
        if (c.policy) {
            world.Prefs().SetInt("PrivacyPolicy", *c.policy);
        }
        ScriptedAdService ads;
        EXPECT_EQ(ads.AdsRemoved(), c.adsRemoved);
        EXPECT_EQ(ads.PolicyAccepted(), c.policyAccepted);
        // No service is installed here, so Current gives the built-in one, which must read the
        // same prefs.
        EXPECT_EQ(AdService::Current().AdsRemoved(), c.adsRemoved) << "built-in service";
        EXPECT_EQ(AdService::Current().PolicyAccepted(), c.policyAccepted) << "built-in service";
    }
}

TEST(AdServicePreferences, NoWorldMeansNoFlags) {
    // Worlds made by earlier tests must be gone, or their prefs would answer instead.
    ASSERT_EQ(engine::World::TryCurrent(), nullptr);
    ScriptedAdService ads;
    EXPECT_FALSE(ads.AdsRemoved());
    EXPECT_FALSE(ads.PolicyAccepted());
    // Without a world the scripted service still works.
    ads.ShowInterstitial("no_world");
    ads.PostponeAppOpen();
    EXPECT_EQ(ads.Requests().size(), 2u);
    // With no prefs to read, ads count as not removed, so the ad is shown.
    EXPECT_EQ(ads.Requests()[0].shown, true);
}

TEST(AdServiceCurrent, BuiltInServiceShowsNothingAndNeverStallsTheGame) {
    ASSERT_EQ(engine::World::TryCurrent(), nullptr) << "must work before any world exists";
    AdService& ads = AdService::Current();
    Journal journal;
    EXPECT_FALSE(ads.IsInterstitialReady());
    EXPECT_FALSE(ads.IsRewardedReady());
    EXPECT_FALSE(ads.AdsRemoved());
    EXPECT_FALSE(ads.PolicyAccepted());
    ads.ShowInterstitial("a");
    // No ad is shown, so done runs at once and a game that waits for it goes on. The reward asked
    // for under e stays unpaid, because no ad was watched.
    ads.ShowInterstitial([&] { journal.push_back("done"); }, "b");
    ads.ShowInterstitial(std::function<void()>(), "c");
    ads.ShowStaticInterstitial("d");
    ads.ShowRewarded([&] { journal.push_back("reward"); }, "e");
    ads.ShowBanner();
    ads.HideBanner();
    ads.PostponeAppOpen();
    ads.OpenPrivacyPolicy();
    ads.Update();
    (void)ads.DeviceMemoryGb();
    (void)ads.RemoteSettings();
    EXPECT_EQ(journal, (Journal{"done"}));
}

TEST(AdServiceCurrent, InstalledServiceIsUsedUntilRemovedOrDestroyed) {
    AdService& builtIn = AdService::Current();
    {
        ScriptedAdService scripted;
        AdService::SetCurrent(&scripted);
        EXPECT_EQ(&AdService::Current(), &scripted);
        AdService::Current().ShowInterstitial("via_current");
        EXPECT_EQ(scripted.Requests().size(), 1u);

        AdService::SetCurrent(nullptr);
        EXPECT_EQ(&AdService::Current(), &builtIn);
        // Installed again so that the end of the block destroys a service that is still current.
        AdService::SetCurrent(&scripted);
    }
    EXPECT_EQ(&AdService::Current(), &builtIn) << "a destroyed service must not stay current";

    // Destroying a service that is not current leaves the current one alone.
    ScriptedAdService installed;
    AdService::SetCurrent(&installed);
    { ScriptedAdService other; }
    EXPECT_EQ(&AdService::Current(), &installed);
    AdService::SetCurrent(nullptr);
}

}  // namespace
